/*
 * Runs SDK start-up as a chain of notifications. sdkInit fetches the device token through a
 * KXSiController when none exists, then continueWithoutToken requests "system.config".
 * handleResponse spreads the configuration into KXSharedInstance and starts the history download.
 * onDownloadKxidHistoryFinish marks the SDK initialised and reports success. Each step removes its
 * observer before going on. Any failure reaches the game at once, and the chain stops there.
 */
#include "sdk/core/KXInitController.h"

#include "sdk/core/KXDownloadKxidHistoryController.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXRequestHooks.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXSiController.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/VIDuvuVez.h"

namespace {

constexpr const char* kInitControllerName = "KXInitController";

// Gives nothing for a non-array and keeps only its string items, so an array with no strings gives
// an empty list rather than nothing.
std::optional<std::vector<std::string>> textList(const nlohmann::json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const nlohmann::json& item : value)
        if (item.is_string()) list.push_back(item.get<std::string>());
    return list;
}

}  // namespace

std::shared_ptr<KXInitController> KXInitController::self() {
    // This needs the controller to be owned by a shared_ptr; self() is used to register it as an
    // observer.
    return std::static_pointer_cast<KXInitController>(shared_from_this());
}

void KXInitController::sdkInit() {
    KXLogController::debugLog(kInitControllerName, "sdkInit", "sdk init");
    if (!KXSiController::isSiExist()) {
        if (!m_siController) m_siController = std::make_shared<KXSiController>();
        // The observer is registered before the request starts, so an immediate finish is not
        // missed.
        m_siController->addOwnNotificationObserverWithTarget(self(), &KXInitController::onGetSiFinish);
        m_siController->beginGetSi();
        return;
    }
    continueWithoutToken();
}

void KXInitController::continueWithoutToken() {
    // A second call after start-up has finished reports success again without asking the server.
    if (KXSharedInstance::sharedIns().havedInit()) {
        postNotificationToGameWithResponse(KXResponseModel::succResponse().get());
        return;
    }
    const nlohmann::json data = {{"debug", VIDuvuVez::defaultSDK().isDebug() ? 1 : 0}};
    postData(data, "system.config", KXUrlUtil::hostUrlStr());
    KXLogController::debugLog(kInitControllerName, "sdkInit", "have not init, post data is " + data.dump());
}

void KXInitController::onGetSiFinish(const platform::Notification& notification) {
    // Removing the observer first keeps later token notifications from running start-up twice.
    m_siController->removeNotificationObserverWithTarget(this);
    const KXResponseModelPtr* reply = notification.objectAs<KXResponseModelPtr>();
    if (reply == nullptr || !*reply || !(*reply)->isSuccess()) {
        // The game gets the token reply itself, or a default failure when the notification carried
        // no reply.
        postNotificationToGameWithResponse(reply != nullptr && *reply ? reply->get()
                                                                      : KXResponseModel::failDefaultResponse().get());
        return;
    }
    // A success without a token goes on once without one rather than asking for ever.
    continueWithoutToken();
}

void KXInitController::spreadConfiguration(const nlohmann::json& data) {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    shared.setServerInitConfig(data);
    shared.setWhiteList(textList(data.value("trustDomain", nlohmann::json())));
    shared.setLogConfig(data.value("log", nlohmann::json()));
    const nlohmann::json clientConfig = data.value("clientConfig", nlohmann::json());
    shared.setClientConfig(clientConfig);
    nlohmann::json hosts = data.value("host", nlohmann::json());
    if (clientConfig.is_object()) {
        // The client configuration's trusted domains replace the top-level list only when they
        // form an array. Its "host" key replaces the top-level hosts whenever it is present, even
        // when it is not an array, and then no host is set.
        if (auto domains = textList(clientConfig.value("trustDomain", nlohmann::json()))) shared.setWhiteList(domains);
        if (clientConfig.contains("host")) hosts = clientConfig["host"];
    }
    if (hosts.is_array()) {
        for (const nlohmann::json& entry : hosts) {
            if (!entry.is_object()) continue;
            const nlohmann::json url = entry.value("url", nlohmann::json());
            // A missing or non-string url stores an empty host for that scope. Unknown scopes are
            // ignored, and a later entry for the same scope overwrites an earlier one.
            const std::string value = url.is_string() ? url.get<std::string>() : std::string();
            const std::string scope = entry.value("scope", std::string());
            if (scope == "kxid") shared.setKxidHost(value);
            else if (scope == "proxy") shared.setProxyHost(value);
            else if (scope == "update") shared.setUpdateHost(value);
            else if (scope == "msg") shared.setMsgHost(value);
        }
    }
    const int32_t freq = lastUpdateFreq();
    shared.setUiUpdateFreq(freq);
    const KXRequestHooks hooks = KXRequestHooks::current();
    // The update check runs only when a hook is installed and that hook returns true for the
    // stored frequency.
    if (hooks.checkUpdateFreq && hooks.checkUpdateFreq(freq)) updateMatchAndDownloadPackage();
}

void KXInitController::handleResponse(const KXResponseModelPtr& response) {
    // On failure the history step is never reached, so havedInit stays false and the next sdkInit
    // asks again.
    if (!response->isSuccess()) {
        postNotificationToGameWithResponse(response.get());
        KXLogController::statProcessLogStatus("INIT", "A");
        KXLogController::writeStatLog("INIT", "INIT ABORT");
        return;
    }
    if (response->data().is_object()) {
        spreadConfiguration(response->data());
    } else {
        // Data that is not an object is logged, but start-up still goes on to the history step and
        // success.
        KXLogController::errorLog(kInitControllerName, "handleResponse", "INIT", "init fail 01, response = " + response->description());
    }
    if (!m_historyController) m_historyController = std::make_shared<KXDownloadKxidHistoryController>();
    m_historyController->addOwnNotificationObserverWithTarget(self(), &KXInitController::onDownloadKxidHistoryFinish);
    m_historyController->downloadKxidHistoryIfNeed();
}

void KXInitController::onDownloadKxidHistoryFinish(const platform::Notification&) {
    m_historyController->removeNotificationObserverWithTarget(this);
    // The flag is set before the game hears of success, so an sdkInit made in response returns at
    // once.
    KXSharedInstance::sharedIns().setHavedInit(true);
    postNotificationToGameWithResponse(KXResponseModel::succResponse().get());
    KXLogController::cleanExpiredLogFiles();
    KXLogController::uploadLogFiles();
    KXLogController::statProcessLogStatus("INIT", "S");
    KXLogController::writeStatLog("INIT", "INIT SUCCESS");
}
