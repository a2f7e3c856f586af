/*
 * Sends SDK service calls, one at a time per controller. It builds the JSON envelope (id, service,
 * data, game, client), encodes it with KXR7Util, and posts it either asynchronously through the
 * shared HTTP client or synchronously. A ticket counter under m_requestMutex decides which answer
 * is current. releaseRequest bumps the ticket and cancels the held task, and a callback whose
 * ticket no longer matches is dropped. Asynchronous answers are decoded, checked for an update
 * frequency and a new sid, then passed to handleResponse for subclasses.
 */
#include "sdk/core/KXBaseRequestController.h"

#include <utility>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include "sdk/core/DEDedInfo.h"
#include "sdk/core/KXGameInfo.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNetUtil.h"
#include "sdk/core/KXNumUtil.h"
#include "sdk/core/KXR7Util.h"
#include "sdk/core/KXResponeUtil.h"
#include "sdk/core/KXRequestHooks.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/SdkHttpClient.h"

namespace {

constexpr const char* kBaseRequestControllerName = "KXBaseRequestController";

// Services whose success never asks for a UI package check here.
bool startsNoUpdateCheck(std::string_view service) {
    return service == "update.match.check" || service == "si.apply" || service == "system.config";
}

// The envelope for the debug log: the upload's content is logged by its length only.
std::string envelopeLogText(const nlohmann::json& envelope) {
    // Only a string content inside an object data is shortened; any other shape is logged whole.
    if (envelope.value("service", "") == "system.sdklog" && envelope.contains("data") &&
        envelope["data"].is_object() && envelope["data"].contains("content") && envelope["data"]["content"].is_string()) {
        // A copy, so the envelope that is sent keeps its full content.
        nlohmann::json shown = envelope;
        shown["data"]["content"] = "<" + std::to_string(envelope["data"]["content"].get_ref<const std::string&>().size()) +
                                   " characters>";
        return KXStringUtil::logText(shown);
    }
    return KXStringUtil::logText(envelope);
}

// The envelope's JSON text. Text that is not UTF-8 (such as an account an older build kept in
// another encoding) is replaced by U+FFFD, with one line, rather than stopping the request.
std::string bodyText(const nlohmann::json& envelope) {
    try {
        return envelope.dump();
    } catch (const nlohmann::json::type_error&) {
        platform::Console::log("SDK request " + envelope.value("service", std::string()) +
                               ": text that is not UTF-8 was replaced in its body");
        return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

nlohmann::json parseReply(const platform::Bytes& body) {
    // A body that fails to decode gives null, which callers treat like any non-object reply.
    const std::optional<platform::Bytes> plain = KXR7Util::R7DecodeServer(body);
    if (!plain) return nullptr;
    // The non-throwing parse gives a discarded value on bad JSON, which is not an object and so
    // also becomes null.
    nlohmann::json parsed = nlohmann::json::parse(plain->begin(), plain->end(), nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json();
}

int64_t integerOf(const nlohmann::json& value) {
    // get<int64_t> truncates a floating value toward zero, e.g. 30.7 gives 30.
    if (value.is_number()) return value.get<int64_t>();
    // strtoll reads leading base-10 digits only: "300s" gives 300, and text with no digits gives
    // 0.
    if (value.is_string()) return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

std::string textOf(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    // Null becomes empty text rather than the word null.
    if (value.is_null()) return {};
    // Floats, booleans, arrays and objects fall back to their JSON text, e.g. true gives "true".
    return value.dump();
}

}  // namespace

KXBaseRequestController::KXBaseRequestController(std::string notificationName)
    : m_notificationName(std::move(notificationName)) {}

KXBaseRequestController::~KXBaseRequestController() {
    // Cancels any task in flight and bumps the ticket, so no answer is taken once the controller
    // is gone.
    releaseRequest();
}

nlohmann::json KXBaseRequestController::createDictionaryData(const nlohmann::json& data, std::string_view apiName) {
    // A null data is sent as an empty string rather than JSON null.
    return {{"id", KXNumUtil::getTimeStamp()},
            {"service", std::string(apiName)},
            {"data", data.is_null() ? nlohmann::json("") : data},
            {"game", KXGameInfo::params()},
            {"client", DEDedInfo::sdkInfoWithApi(apiName)}};
}

std::optional<platform::HttpRequest> KXBaseRequestController::makeRequest(const nlohmann::json& envelope,
                                                                          std::string url) {
    std::optional<platform::Bytes> body = KXR7Util::R7EncodeUTF8(bodyText(envelope));
    if (!body) return std::nullopt;
    platform::HttpRequest request = platform::HttpRequest::post(std::move(url), std::move(*body));
    request.headers = {{"User-Agent", KXNetUtil::getUAValue()}};
    request.omitDefaultAccept = true;
    // A registration, a password change or an order must never reach the server twice.
    request.sendOnce = true;
    return request;
}

KXResponseModelPtr KXBaseRequestController::responseFromBody(const platform::Bytes& body) {
    const nlohmann::json reply = parseReply(body);
    // A non-object reply passes null, and KXResponseModel decides what an empty answer gives.
    return KXResponseModel::responseWithServerDictionary(reply.is_object() ? &reply : nullptr);
}

bool KXBaseRequestController::releaseRequest() {
    std::lock_guard lock(m_requestMutex);
    // Bumping the ticket first makes takeAnswer refuse any answer already queued for the old
    // ticket.
    ++m_ticket;
    m_request.cancel();
    m_request = {};
    // Reports whether a request was held, clearing the flag in the same step under the lock.
    return std::exchange(m_holding, false);
}

bool KXBaseRequestController::takeAnswer(uint64_t ticket) {
    std::lock_guard lock(m_requestMutex);
    // At most one answer is taken per ticket: the first taker clears m_holding, so a repeat finds
    // it false.
    if (ticket != m_ticket || !m_holding) return false;
    m_holding = false;
    m_request = {};
    return true;
}

void KXBaseRequestController::postData(const nlohmann::json& data, std::string_view apiName, std::string url) {
    const nlohmann::json envelope = createDictionaryData(data, apiName);
    KXLogController::debugLog(kBaseRequestControllerName, "postData", "异步接口：" + url + ", " + envelopeLogText(envelope));
    // An earlier request of this controller is cancelled, so only the newest one is answered.
    releaseRequest();
    m_apiName = std::string(apiName);
    // An empty url falls back to the host address; if that is empty too, the request is still
    // built with it after the warning.
    if (url.empty()) url = KXUrlUtil::hostUrlStr();
    if (url.empty())
        KXLogController::warnLog(kBaseRequestControllerName, "postData", "no address for " + m_apiName);
    std::optional<platform::HttpRequest> request = makeRequest(envelope, std::move(url));
    uint64_t ticket = 0;
    {
        std::lock_guard lock(m_requestMutex);
        // The ticket and the holding flag are set before the request starts, so even an answer
        // that comes at once matches.
        ticket = ++m_ticket;
        m_holding = true;
    }
    // Callbacks hold only a weak reference, so a controller destroyed meanwhile is skipped;
    // weak_from_this locks only when the controller is owned by a shared_ptr.
    std::weak_ptr<KXBaseRequestController> self = weak_from_this();
    if (!request) {
        // Answered as a failed request is: later, on the main thread.
        platform::RunLoop::main().post([self, ticket] {
            std::shared_ptr<KXBaseRequestController> controller = self.lock();
            if (controller && controller->takeAnswer(ticket)) controller->requestNotSent();
        });
        return;
    }
    platform::HttpTask task =
        sdk::httpClient().start(std::move(*request), [self, ticket](platform::HttpResponse response) {
            std::shared_ptr<KXBaseRequestController> controller = self.lock();
            if (controller && controller->takeAnswer(ticket)) controller->requestFinished(response);
        });
    std::lock_guard lock(m_requestMutex);
    // The task is kept only when no release came between starting it and this check.
    if (ticket == m_ticket && m_holding)
        m_request = std::move(task);
    else
        task.cancel();  // released meanwhile, from another thread
}

void KXBaseRequestController::requestNotSent() {
    // -1 stands for no frequency read from a reply.
    m_lastUpdateFreq = -1;
    handleResponse(KXResponseModel::failNetWorkResponse());
}

void KXBaseRequestController::requestFinished(const platform::HttpResponse& http) {
    m_lastUpdateFreq = -1;
    // A request that did not complete becomes the standard network-failure response.
    if (!http.completed()) {
        KXLogController::warnLog(kBaseRequestControllerName, "requestFailed",
                                 "request = " + m_apiName + "; msg = " + platform::httpErrorName(http.error));
        handleResponse(KXResponseModel::failNetWorkResponse());
        return;
    }
    const nlohmann::json reply = parseReply(http.body);
    m_lastUpdateFreq = KXResponeUtil::getUpdateFreqInResponseDict(reply);
    if (!reply.is_null()) KXLogController::debugLog(kBaseRequestControllerName, "requestFinished", KXStringUtil::logText(reply));
    KXResponseModelPtr response = KXResponseModel::responseWithServerDictionary(reply.is_object() ? &reply : nullptr);
    // An undecodable or non-object reply gives no model and is answered as a network failure; the
    // package-download service is left out of the warning.
    if (!response) {
        response = KXResponseModel::failNetWorkResponse();
        if (m_apiName != "update.package.down") KXLogController::warnLog(kBaseRequestControllerName, "requestFinished", "respnoseModel is nil");
    } else if (response->isSuccess()) {
        // Read once and used for both the update check and the sid refresh.
        const KXRequestHooks hooks = KXRequestHooks::current();
        // The update-check, si.apply and config services never start another update check
        // themselves.
        if (!startsNoUpdateCheck(m_apiName)) {
            const int32_t freq = m_lastUpdateFreq;
            // The frequency is stored and the check runs only when the hook exists and accepts
            // this frequency.
            if (hooks.checkUpdateFreq && hooks.checkUpdateFreq(freq)) {
                KXSharedInstance::sharedIns().setUiUpdateFreq(freq);
                updateMatchAndDownloadPackage();
            }
        }
        const nlohmann::json& data = response->data();
        // A reply carrying sid replaces the shared sid; timeout is 0 when absent, and a string
        // timeout is parsed, e.g. "600" gives 600.
        if (data.is_object() && data.contains("sid")) {
            const std::string sid = textOf(data["sid"]);
            KXSharedInstance::sharedIns().setSid(sid);
            const int64_t timeout = data.contains("timeout") ? integerOf(data["timeout"]) : 0;
            if (hooks.refreshSid) hooks.refreshSid(sid, timeout);
        }
    } else {
        KXLogController::warnLog(kBaseRequestControllerName, "requestFinished", response->description());
    }
    // Every branch above ends in this one call.
    handleResponse(response);
}

KXResponseModelPtr KXBaseRequestController::postdataSyc(const nlohmann::json& data, std::string_view apiName,
                                                        std::string url) {
    const nlohmann::json envelope = createDictionaryData(data, apiName);
    KXLogController::debugLog(kBaseRequestControllerName, "postdataSyc", "同步接口：" + url + ", " + envelopeLogText(envelope));
    // A pending asynchronous request is cancelled first, so its answer is never delivered.
    if (releaseRequest())
        KXLogController::debugLog(kBaseRequestControllerName, "postdataSyc", "m_request 不为nil,在此release");
    if (url.empty()) {
        KXLogController::debugLog(kBaseRequestControllerName, "postdataSyc", "传入的url有错误，使用默认的");
        url = KXUrlUtil::hostUrlStr();
    }
    std::optional<platform::HttpRequest> request = makeRequest(envelope, std::move(url));
    // Unlike postData, a body that cannot be encoded is answered at once, on the calling thread,
    // with the network failure.
    if (!request) return KXResponseModel::failNetWorkResponse();
    // Returns the response itself, so the calling thread waits for the whole exchange.
    const platform::HttpResponse http = sdk::httpClient().send(std::move(*request));
    KXLogController::debugLog(kBaseRequestControllerName, "postdataSyc", std::string("请求完成:") + (http.completed() ? "成功" : "失败"));
    if (!http.completed()) {
        KXLogController::warnLog(kBaseRequestControllerName, "postdataSyc", std::string("post fail,error = ") + platform::httpErrorName(http.error));
        return KXResponseModel::failNetWorkResponse();
    }
    const nlohmann::json reply = parseReply(http.body);
    if (!reply.is_null()) KXLogController::debugLog(kBaseRequestControllerName, "postdataSyc", KXStringUtil::logText(reply));
    // No update-frequency, sid or hook handling here: the caller gets the bare model.
    return KXResponseModel::responseWithServerDictionary(reply.is_object() ? &reply : nullptr);
}

void KXBaseRequestController::cancelRequest() {
    releaseRequest();
}

// Does nothing in the base; subclasses act on answers here.
void KXBaseRequestController::handleResponse(const KXResponseModelPtr&) {}

void KXBaseRequestController::updateMatchAndDownloadPackage() {
    const KXRequestHooks hooks = KXRequestHooks::current();
    if (hooks.updateMatchCheck) hooks.updateMatchCheck();
}

void KXBaseRequestController::postNotificationWithResponse(std::any object, nlohmann::json userInfo) {
    // A controller built with no name posts nothing.
    if (m_notificationName.empty()) return;
    // The controller itself goes as the notification's sender.
    platform::NotificationCenter::defaultCenter().post(m_notificationName, std::move(object), std::move(userInfo), this);
}

void KXBaseRequestController::postNotificationWithObject(std::any object) {
    postNotificationWithResponse(std::move(object));
}

void KXBaseRequestController::postNotificationToGameWithResponse(const KXResponseModel* response) {
    // Posts the KXResult built from the response as the notification object.
    postNotificationWithResponse(KXResult::resultWithResponse(response));
}
