/*
 * Bridges script calls to the VIDuvuVez SDK through one shared KxIOSAPI. initializeKX stores the
 * ids, ends earlier login observations, subscribes to the init-finished notification and runs the
 * SDK's initialisation on a background thread. onSdkInitFin then subscribes to login-finished.
 * onLoginFin records the session and whether it matches the sid that verifyGameUser obtained by
 * binding a game account. Text state sits under mutex_ and observation tokens under
 * observationMutex_. loginState_, loginType_ and initSDK_ are set outside mutex_.
 */
#include "classes/sdkbridge/KxIOSAPI.h"

#include <pthread.h>

#include <thread>
#include <utility>

#include "classes/engine/vm/NativeBindings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/OutsideWork.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/SdkHttpClient.h"
#include "sdk/core/SdkSettings.h"
#include "sdk/core/VIDuvuVez.h"

namespace {

// Passed as the failure data whenever no binding sid was obtained.
constexpr const char* kNoBindingSid = "chushihua sid";

std::string textOf(const ScriptString* text) {
    // A null script string gives empty text.
    return text != nullptr ? text->utf8() : std::string();
}

int32_t idSetting(const char* key) {
    const std::optional<nlohmann::json> value = sdk::requiredJsonSetting(key);
    // A setting that is present but not a whole number is reported and read as 0, as a missing one
    // is.
    if (value && value->is_number_integer()) return value->get<int32_t>();
    if (value) sdk::reportUnusableSetting(key, "not a whole number");
    return 0;
}

// The body of a synchronous exchange as text; nullopt when no reply came.
std::optional<std::string> fetch(platform::HttpRequest request, int* status = nullptr) {
    const platform::HttpResponse response = sdk::httpClient().send(std::move(request));
    if (status != nullptr) *status = response.status;
    // A response that did not complete gives nullopt. A completed error response still returns its
    // body, with the status left for the caller.
    if (!response.completed()) return std::nullopt;
    return std::string(response.body.begin(), response.body.end());
}

struct SdkThread {
    std::mutex mutex;
    std::thread thread;  // guarded by mutex
};

SdkThread& sdkThread() {
    // Held on the heap and never deleted, so no std::thread destructor runs at exit on a joinable
    // thread, which would call std::terminate.
    static SdkThread* holder = new SdkThread;  // process lifetime: never joined at exit
    return *holder;
}

// Puts a new observation in place; the old one ends outside the lock, since ending it waits
// for its handler running elsewhere, which may want the lock.
void replaceObservation(std::mutex& mutex, platform::ObserverToken& slot, platform::ObserverToken next) {
    // Passing {} as next just ends the current observation.
    platform::ObserverToken old;
    {
        std::lock_guard lock(mutex);
        old = std::exchange(slot, std::move(next));
    }
}

KXResultPtr failure(const std::string& message, nlohmann::json data) {
    return KXResult::resultWithIsSuccess(false, message, std::move(data));
}

}  // namespace

std::shared_ptr<KxIOSAPI> KxIOSAPI::shared() {
    // Never freed, so shared() stays usable during static destruction. The notification handlers
    // hold only weak pointers to it.
    static std::shared_ptr<KxIOSAPI>* instance = new std::shared_ptr<KxIOSAPI>(new KxIOSAPI);
    return *instance;
}

NativeClassBindings KxIOSAPI::nativeBindings() {
    using native::bind;
    // Built once, on the first call; code 1109 has no row.
    static const NativeBinding rows[] = {
        bind(1101, &initializeKX),   bind(1102, &loginKX),         bind(1103, &getLoginState),
        bind(1104, &getUin),         bind(1105, &getSessionId),    bind(1106, &resetLoginState),
        bind(1107, &pMinterface),    bind(1108, &startPay),        bind(1110, &getUserName),
        bind(1111, &getPassWord),    bind(1112, &getLoginType),    bind(1113, &reSetLoginType),
        bind(1114, &receivePpAndConfig), bind(1115, &tolvanService), bind(1116, &getInitSDK),
        bind(1117, &setInitSDK),
    };
    return {rows};
}

void KxIOSAPI::initializeKX() {
    const std::shared_ptr<KxIOSAPI> self = shared();
    // The channel id is fixed at "2", and a missing api key becomes empty text.
    kxbridge::BindIds ids{idSetting("sdk.bridge.cpId"), idSetting("sdk.bridge.gameId"),
                          idSetting("sdk.bridge.serverId"), "2", sdk::requiredSetting("sdk.bridge.apiKey").value_or("")};
    {
        std::lock_guard lock(self->mutex_);
        self->username_.clear();
        self->gamepassword_.clear();
        self->ids_ = ids;
    }
    self->loginType_ = 0;
    // Login and logout observations from an earlier initialisation end before the new init
    // observation starts.
    replaceObservation(self->observationMutex_, self->loginObservation_, {});
    replaceObservation(self->observationMutex_, self->logoutObservation_, {});
    std::weak_ptr<KxIOSAPI> weak = self;
    // The handler captures a weak pointer and does nothing once the bridge is gone.
    replaceObservation(self->observationMutex_, self->initObservation_,
                       platform::NotificationCenter::defaultCenter().addObserver(
                           kxg::kMsgInitFin, [weak](const platform::Notification& n) {
                               if (auto me = weak.lock()) me->onSdkInitFin(n);
                           }));
    VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    sdk.setCpId(ids.cpId);
    sdk.setGameId(ids.gameId);
    sdk.setServerId(ids.serverId);
    sdk.setIsDebug(false);
    sdk.setLogLevel(2);
    sdk.setIsShowFloatButton(true);
    sdk.setFloatButtonPosition(10, 10);
    sdk.setOrientation(4);
    sdk.setAllowGameUserLogin(true);
    platform::Console::log("=====> cp: initializeKX ...");
    // The SDK is configured before its thread starts, so initSDK runs with these values.
    self->startSdkThread();
}

void KxIOSAPI::startSdkThread() {
    SdkThread& holder = sdkThread();
    std::lock_guard lock(holder.mutex);
    // Assigning to a joinable std::thread calls std::terminate, so any earlier start thread is
    // joined before it is replaced.
    if (holder.thread.joinable()) holder.thread.join();  // start-up runs briefly: its answers come later
    // The start is outside work while it runs, so that a headless run's frames wait for it
    // as they wait for its requests: its effects land at the same frame on any machine.
    holder.thread = std::thread([work = platform::OutsideWork()]() mutable {
        pthread_setname_np(pthread_self(), "Thread-1");
        platform::Console::log("!!!!!!!!!!!!!!!!!!");
        VIDuvuVez::defaultSDK().initSDK();
        platform::Console::log("out");
        work.end();
    });
}

void KxIOSAPI::waitForInitThread() {
    SdkThread& holder = sdkThread();
    std::thread running;
    {
        std::lock_guard lock(holder.mutex);
        // The thread is taken out under the lock and joined outside it, so startSdkThread is not
        // blocked behind the join. A thread already taken leaves nothing to join.
        running = std::move(holder.thread);
    }
    if (running.joinable()) running.join();
}

void KxIOSAPI::onSdkInitFin(const platform::Notification& notification) {
    platform::Console::log("=====> cp: onSdkInitFin ...");
    const KXResultPtr* result = notification.objectAs<KXResultPtr>();
    // Only a successful result sets initSDK_ to 1. Either way, the init observation ends and the
    // login observation begins.
    if (result != nullptr && *result && (*result)->isSuccess()) {
        initSDK_ = 1;
        platform::Console::log("init success!!!!!!!!!!!!!!!");
    }
    replaceObservation(observationMutex_, initObservation_, {});
    std::weak_ptr<KxIOSAPI> weak = shared();
    replaceObservation(observationMutex_, loginObservation_,
                       platform::NotificationCenter::defaultCenter().addObserver(
                           kxg::kMsgLoginFin, [weak](const platform::Notification& n) {
                               if (auto me = weak.lock()) me->onLoginFin(n);
                           }));
}

void KxIOSAPI::onLoginFin(const platform::Notification& notification) {
    platform::Console::log("=====> cp: onLoginFin ...");
    const KXResultPtr* result = notification.objectAs<KXResultPtr>();
    // A missing or failed result clears loginState_ and leaves session_ and loginType_ as they
    // were.
    if (result == nullptr || !*result || !(*result)->isSuccess()) {
        loginState_ = 0;
        return;
    }
    const std::string sid = VIDuvuVez::defaultSDK().sid();
    bool throughGameAccount = false;
    {
        std::lock_guard lock(mutex_);
        session_ = sid;
        // A login counts as a game-account login only when verifyGameUser stored a non-empty
        // tempSid_ equal to the SDK's sid. loginKX clears it, so a later plain login gives type 0.
        throughGameAccount = !tempSid_.empty() && tempSid_ == sid;
    }
    loginState_ = 1;
    loginType_ = throughGameAccount ? 1 : 0;
    platform::Console::logf("***********instant.loginType=%d", loginType_.load());
}

void KxIOSAPI::onLogout(const platform::Notification& notification) {
    const KXResultPtr* result = notification.objectAs<KXResultPtr>();
    if (result != nullptr && *result && (*result)->isSuccess()) loginState_ = 0;
}

void KxIOSAPI::loginKX() {
    platform::Console::log("=====> loginKX");
    const std::shared_ptr<KxIOSAPI> self = shared();
    {
        std::lock_guard lock(self->mutex_);
        // Clearing here keeps a sid left by an earlier binding from marking this login as a
        // game-account one.
        self->tempSid_.clear();
    }
    // One login, with the bridge as the game's delegate from its start. A plain login before
    // it would put the login page up twice (the second replacing the first), count the first
    // as an abandoned login, and try an automatic login of a game account with no one to
    // verify it.
    VIDuvuVez::defaultSDK().loginWithDelegate(self);
}

int32_t KxIOSAPI::getLoginState() {
    return shared()->loginState_;
}

Ref<ScriptString> KxIOSAPI::getUin() {
    // Always the text "a", whichever account is logged in.
    return ScriptString::fromUtf8("a");
}

Ref<ScriptString> KxIOSAPI::getSessionId() {
    return ScriptString::fromUtf8(shared()->session());
}

void KxIOSAPI::resetLoginState() {
    shared()->loginState_ = 0;
}

void KxIOSAPI::startPay(ScriptString* customInfo) {
    VIDuvuVez::defaultSDK().payWithPaymentInfo({{"allowContinuousPay", false},
                                                {"customInfo", textOf(customInfo)},
                                                {"roleId", "iawsMi88990"},
                                                {"roleName", "mobai"},
                                                {"grade", "12"}});
}

Ref<ScriptString> KxIOSAPI::getUserName() {
    const std::shared_ptr<KxIOSAPI> self = shared();
    std::lock_guard lock(self->mutex_);
    // The lock is held while the script string is built from username_.
    return ScriptString::fromUtf8(self->username_);
}

Ref<ScriptString> KxIOSAPI::getPassWord() {
    const std::shared_ptr<KxIOSAPI> self = shared();
    std::lock_guard lock(self->mutex_);
    return ScriptString::fromUtf8(self->gamepassword_);
}

int32_t KxIOSAPI::getLoginType() {
    return shared()->loginType_;
}

void KxIOSAPI::reSetLoginType() {
    shared()->loginType_ = 0;
}

void KxIOSAPI::receivePpAndConfig(ScriptString* passportTemplate) {
    const std::shared_ptr<KxIOSAPI> self = shared();
    std::lock_guard lock(self->mutex_);
    // Stored verbatim; verifyGameUser inserts the account and password into it.
    self->passportUrl_ = textOf(passportTemplate);
}

void KxIOSAPI::tolvanService() {
    const std::shared_ptr<KxIOSAPI> self = shared();
    // Observed once, however often the script asks.
    std::weak_ptr<KxIOSAPI> weak = self;
    replaceObservation(self->observationMutex_, self->logoutObservation_,
                       platform::NotificationCenter::defaultCenter().addObserver(
                           kxg::kMsgLogout, [weak](const platform::Notification& n) {
                               if (auto me = weak.lock()) me->onLogout(n);
                           }));
    VIDuvuVez::defaultSDK().setAllowChangeAccount(false);
    VIDuvuVez::defaultSDK().enterUserCenter();
}

int32_t KxIOSAPI::getInitSDK() {
    return shared()->initSDK_;
}

void KxIOSAPI::setInitSDK(int32_t) {
    // The argument is ignored and initSDK_ is set to 2, a value onSdkInitFin never sets.
    shared()->initSDK_ = 2;
}

std::string KxIOSAPI::session() const {
    std::lock_guard lock(mutex_);
    return session_;
}

std::string KxIOSAPI::tempSid() const {
    std::lock_guard lock(mutex_);
    return tempSid_;
}

KXResultPtr KxIOSAPI::verifyGameUser(const std::string& account, const std::string& gamePassword) {
    platform::Console::log("verifyGameUser account = " + account);
    kxbridge::BindIds ids;
    std::string templateUrl;
    {
        std::lock_guard lock(mutex_);
        // The typed account and password are stored before any check, so getUserName and
        // getPassWord return them even when verification fails.
        username_ = account;
        gamepassword_ = gamePassword;
        ids = ids_;
        templateUrl = passportUrl_;
    }
    // The URL carries the password: it is never logged.
    const std::string url = templateUrl.empty() ? std::string() : kxbridge::passportUrl(templateUrl, account, gamePassword);
    const std::optional<std::string> first = url.empty() ? std::nullopt : fetch(platform::HttpRequest::get(url));
    // The message comes from this first answer and is the text of every failure this method
    // returns.
    const std::string message = first ? kxbridge::failureMessage(*first) : std::string();

    const nlohmann::ordered_json request =
        kxbridge::bindRequest(ids, account, platform::Clock::current().wallMillis());
    // A compact dump; invalid UTF-8 in the account is replaced rather than thrown on, so the
    // logged text and the sent text are the same.
    const std::string requestText = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    platform::Console::log("****************" + KXStringUtil::encodePassword(requestText));

    int status = 0;
    // Fetches the same URL again, this time keeping the status that passportPasses checks.
    const std::optional<std::string> reply = url.empty() ? std::nullopt : fetch(platform::HttpRequest::get(url), &status);
    if (!reply || reply->empty()) {
        platform::Console::log("error");
        return failure(message, kNoBindingSid);
    }
    // A non-2xx status, or a first field starting with "-", refuses the account.
    if (!kxbridge::passportPasses(status, *reply)) {
        platform::Console::log("*********************通行证验证失败");
        return failure(message, kNoBindingSid);
    }
    platform::Console::log("*********************通行证验证通过");

    const std::string host = sdk::requiredSetting("sdk.server.release").value_or("");
    platform::HttpRequest bind =
        platform::HttpRequest::post(host + "/ss/", platform::Bytes(requestText.begin(), requestText.end()));
    // Sent once, as every request of the SDK is: a binding must never reach the server twice.
    bind.sendOnce = true;
    // With no release host configured, no request is sent and the call fails.
    const std::optional<std::string> bound = host.empty() ? std::nullopt : fetch(std::move(bind));
    if (!bound || bound->empty()) {
        platform::Console::log("error");
        return failure(message, kNoBindingSid);
    }
    const kxbridge::BindReply parsed = kxbridge::parseBindReply(*bound);
    // The sid, or JSON null without one, goes with a failed bind result as its data.
    const nlohmann::json sid = parsed.sid ? nlohmann::json(*parsed.sid) : nlohmann::json();
    // A success without a session is no login.
    if (parsed.code != 1 || !parsed.sid || parsed.sid->empty()) return failure(message, sid);
    {
        std::lock_guard lock(mutex_);
        // tempSid_ lets onLoginFin recognise the login this binding leads to.
        tempSid_ = *parsed.sid;
    }
    // A success carries the reply's msg, or empty text without one, and the sid as its data.
    return KXResult::resultWithIsSuccess(true, parsed.msg.value_or(""), *parsed.sid);
}

void KxIOSAPI::resetForTesting() {
    // Joined first, so no start-up is still running while the observations and fields are reset.
    waitForInitThread();
    const std::shared_ptr<KxIOSAPI> self = shared();
    replaceObservation(self->observationMutex_, self->initObservation_, {});
    replaceObservation(self->observationMutex_, self->loginObservation_, {});
    replaceObservation(self->observationMutex_, self->logoutObservation_, {});
    std::lock_guard lock(self->mutex_);
    self->session_.clear();
    self->tempSid_.clear();
    self->username_.clear();
    self->gamepassword_.clear();
    self->passportUrl_.clear();
    self->ids_ = {};
    self->loginState_ = 0;
    self->loginType_ = 0;
    self->initSDK_ = 0;
}
