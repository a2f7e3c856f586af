// The public API's operations: start-up, login (automatic or through the login page),
// logout, payment, the user centre, the floating button and game data.
#include <mutex>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "sdk/core/KXCrashException.h"
#include "sdk/core/KXGameDataController.h"
#include "sdk/core/KXGameInfo.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXInitController.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezHooks.h"

namespace {

// Name under which every warning and debug line of these operations is logged.
constexpr const char* kVIDuvuVezName = "VIDuvuVez";
// Title of the loading alert that waitForUiUpdate shows while it blocks.
constexpr const char* kUpdatingTitle = "正在更新，请稍候...";
// Alert text used instead of the server's message when a finished login answer carries status code
// 13.
constexpr const char* kTooFrequent = "您登录过于频繁，请重新登录！";
// Delay between the end of onAutoLoginFinish and its alert, measured on the main run loop.
constexpr double kToastDelaySeconds = 0.5;

// An integer from a JSON number or decimal text, as the reply may give either.
int64_t intValue(const nlohmann::json& value) {
    // A number is read as a 64-bit integer. Text goes through std::stoll, so "1" gives 1 and "12x"
    // gives 12. Text that stoll rejects gives 0, and so does null, an object or a boolean.
    if (value.is_number()) return value.get<int64_t>();
    if (!value.is_string()) return 0;
    try {
        return std::stoll(value.get<std::string>());
    } catch (...) {
        return 0;
    }
}

// Posts the KXResult under the given notification name. The same path serves refusals and logout.
void postResult(const char* name, bool success, std::string message) {
    platform::NotificationCenter::defaultCenter().post(name, KXResult::resultWithIsSuccess(success, std::move(message)));
}

}  // namespace

// What the operations hold. The controllers are made on first need; initSDK (on the SDK
// thread) and the main thread's operations share them under the lock.
struct VIDuvuVez::Operations {
    // Guards the three controllers and the two tokens below, which the SDK thread and the main
    // thread both reach.
    std::mutex mutex;
    std::shared_ptr<KXInitController> controllerInit;
    std::shared_ptr<KXLoginController> controllerLogin;
    std::shared_ptr<KXGameDataController> controllerGameData;
    platform::ObserverToken autoLoginAnswer;  // one observation, however often login runs
    // The pending delayed alert. It is cancelled before a new one is scheduled, so only the latest
    // login answer's alert fires.
    platform::Timer toast;
};

VIDuvuVez::VIDuvuVez() : ops_(std::make_unique<Operations>()) {}
VIDuvuVez::~VIDuvuVez() = default;

// Resets the shared SDK. Then it cancels the old timer and observation under the old lock. The
// scoped lock ends before the exchange, so the old mutex is never destroyed while held. The old
// Operations dies when `old` leaves scope.
void VIDuvuVez::resetForTesting() {
    VIDuvuVez& sdk = defaultSDK();
    sdk.reset();
    auto fresh = std::make_unique<Operations>();
    std::unique_ptr<Operations> old;
    {
        std::lock_guard lock(sdk.ops_->mutex);
        sdk.ops_->toast.cancel();
        sdk.ops_->autoLoginAnswer.reset();
    }
    old = std::exchange(sdk.ops_, std::move(fresh));
}

// Returns true after logging and posting a failure on exitNotification. The initialisation check
// comes first, so an uninitialised SDK reports that even for operations that also need a login. An
// empty sid counts as not logged in.
bool VIDuvuVez::refuse(const char* operation, const char* exitNotification, bool needsLogin) {
    const char* refusal = nullptr;
    if (!KXSharedInstance::sharedIns().havedInit())
        refusal = kxg::kRefusalNotInitialised;
    else if (needsLogin && KXSharedInstance::sharedIns().sid().empty())
        refusal = kxg::kRefusalNotLoggedIn;
    if (refusal == nullptr) return false;
    KXLogController::warnLog(kVIDuvuVezName, operation, refusal);
    postResult(exitNotification, false, refusal);
    return true;
}

void VIDuvuVez::initSDK() {
    // Hooked before anything else runs on the start thread, so that a crash of start-up
    // itself leaves its line too.
    if (crashLogEnable()) KXCrashException::cacheSignals();
    KXLogController::statProcessLogStartTime("INIT");
    const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    if (hooks.prepareUiPackage) hooks.prepareUiPackage();
    // The controller is published under the lock before sdkInit runs, and sdkInit itself runs
    // outside the lock. The main thread's operations therefore are not held up for the whole
    // start-up.
    std::shared_ptr<KXInitController> init = std::make_shared<KXInitController>();
    {
        std::lock_guard lock(ops_->mutex);
        ops_->controllerInit = init;
    }
    init->sdkInit();
    // Runs only after sdkInit has returned on this thread.
    KXMoveUserController::moveUserIfNeed();
    if (hooks.armNotificationController) hooks.armNotificationController();
    // Windows are made on the main thread only.
    if (hooks.createFloatWindow) platform::RunLoop::main().post(hooks.createFloatWindow);
}

// An empty string here is what refuse treats as "not logged in".
std::string VIDuvuVez::sid() const {
    return KXSharedInstance::sharedIns().sid();
}

// Gives a stored user only when all of these hold: both auto-login flags are set, there is a last
// account, that account needs no captcha, and its stored password is not empty. Any other case
// gives nullopt, and login then opens the login page.
std::optional<KXUserModel> VIDuvuVez::autoLoginUser() const {
    if (!KXLoginUtil::isAutoLoginH5() || !KXLoginUtil::isAutoLoginSDK()) return std::nullopt;
    const std::optional<std::string> account = KXLoginUtil::lastLoginAccount();
    if (!account || KXSharedInstance::sharedIns().needsCaptcha(*account)) return std::nullopt;
    std::optional<KXUserModel> stored = KXUserDao::userDao()->userWithAccount(*account, KXLoginUtil::lastLoginAccountType());
    if (!stored || stored->password.empty()) return std::nullopt;
    return stored;
}

// Needs initialisation but not a session. The path splits on autoLoginUser: the login page after
// any pending UI update, or a silent login whose answer arrives in onAutoLoginFinish.
void VIDuvuVez::login() {
    if (refuse("login", kxg::kMsgExitWithoutLogin, false)) return;
    KXLogController::statProcessLogStartTime("LOGIN");
    std::optional<KXUserModel> stored = autoLoginUser();
    if (!stored) {
        showEntryPage(KXSharedInstance::kNodeLogin, "login", true);
        return;
    }
    std::shared_ptr<KXLoginController> controller;
    {
        std::lock_guard lock(ops_->mutex);
        // The login controller is made once and reused by later logins and by cancelRequest.
        if (!ops_->controllerLogin) ops_->controllerLogin = std::make_shared<KXLoginController>();
        controller = ops_->controllerLogin;
        // Replaces an earlier observation: a second login never doubles the answer.
        ops_->autoLoginAnswer = platform::NotificationCenter::defaultCenter().addObserver(
            controller->notificationName(),
            [this](const platform::Notification& notification) { onAutoLoginFinish(notification); },
            controller.get());
    }
    KXLogController::debugLog(kVIDuvuVezName, "login",
                              "自动登录-开始：账号 " + stored->account + " 类型 " + std::to_string(stored->accountType));
    // The request is started outside the lock, so the answer can take the lock in
    // onAutoLoginFinish and cancelRequest can take it meanwhile.
    controller->loginWithUserModel(*stored);
    if (const auto hooks = VIDuvuVezHooks::current(); hooks.startShowLoginingTips) hooks.startShowLoginingTips();
}

void VIDuvuVez::loginWithDelegate(const std::shared_ptr<VIDuvuVezProtocol>& delegate) {
    // Checked here as well, so an uninitialised SDK never stores the delegate.
    if (refuse("loginWithDelegate", kxg::kMsgExitWithoutLogin, false)) return;
    KXSharedInstance::sharedIns().setGameDelegate(delegate);
    login();
}

// Drops the observation first, so each started login is answered at most once. Checks run in
// order: test game status "B", then isAlpha 1, then success. Only a success with neither flag
// returns early. Every other path falls through to the delayed alert.
void VIDuvuVez::onAutoLoginFinish(const platform::Notification& notification) {
    {
        std::lock_guard lock(ops_->mutex);
        ops_->autoLoginAnswer.reset();
    }
    const KXResponseModelPtr* answer = notification.objectAs<KXResponseModelPtr>();
    // A missing or null answer becomes the default failure, so the failure path below handles it.
    const KXResponseModelPtr response =
        answer != nullptr && *answer ? *answer : KXResponseModel::failDefaultResponse();
    const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    auto hideBanner = [&hooks] {
        if (hooks.hideLoginingTips) hooks.hideLoginingTips();
    };
    if (response->isSuccess()) {
        const nlohmann::json& data = response->data();
        // nlohmann's value() throws on a non-object, so a non-object data yields null for both
        // fields instead.
        const nlohmann::json openTestGame = data.is_object() ? data.value("openTestGame", nlohmann::json()) : nullptr;
        const nlohmann::json isAlpha = data.is_object() ? data.value("isAlpha", nlohmann::json()) : nullptr;
        if (openTestGame.is_object() && openTestGame.value("status", nlohmann::json()) == "B") {
            KXLogController::debugLog(kVIDuvuVezName, "onAutoLoginFinish", "自动登录-进入未开服页面");
            hideBanner();
            showEntryPage(KXSharedInstance::kNodeGameNotOpen, "game_not_open", false);
        } else if (intValue(isAlpha) == 1) {
            KXLogController::debugLog(kVIDuvuVezName, "onAutoLoginFinish", "自动登录-进入内测码页面");
            hideBanner();
            showEntryPage(KXSharedInstance::kNodeAlphaCode, "alpha_code", false);
        } else {
            const KXResultPtr result = KXResult::resultWithIsSuccess(true, response->message());
            KXLogController::statProcessLogStatus("LOGIN", "S");
            KXLogController::debugLog(kVIDuvuVezName, "onAutoLoginFinish", "自动登录-成功");
            // Either the login-finished notification is posted, or the result goes to the tips
            // hooks. It is never both.
            if (allowChangeAccount()) {
                platform::NotificationCenter::defaultCenter().post(kxg::kMsgLoginFin, result);
            } else {
                if (hooks.tipsSetResult) hooks.tipsSetResult(result);
                if (hooks.tipsLoginFinished) hooks.tipsLoginFinished();
            }
            return;
        }
    } else {
        hideBanner();
        // Status 101 clears the SDK auto-login flag. The next login() then gets nullopt from
        // autoLoginUser and opens the login page.
        if (response->statusCode() == 101) {
            KXLoginUtil::setIsAutoLoginSDK(false);
            KXLogController::debugLog(kVIDuvuVezName, "onAutoLoginFinish", "自动登录-密码错误");
        }
        showEntryPage(KXSharedInstance::kNodeLogin, "login", false);
    }
    // Example: status 13 always shows the fixed text. Any other status shows the server's message,
    // and an empty message shows no alert at all.
    const std::string toast = response->statusCode() == 13 ? kTooFrequent : response->message();
    {
        std::lock_guard lock(ops_->mutex);
        ops_->toast.cancel();
        // A non-repeating timer on the main run loop. The hooks are read again when it fires, and
        // the text is captured by value.
        ops_->toast = platform::RunLoop::main().scheduleTimer(platform::fromSeconds(kToastDelaySeconds), false, [toast] {
            if (const auto later = VIDuvuVezHooks::current(); later.alertWithMsg && !toast.empty()) later.alertWithMsg(toast);
        });
    }
    KXLogController::debugLog(kVIDuvuVezName, "onAutoLoginFinish", "自动登录-调用完成");
}

// Clears the session and the stored user and turns off SDK auto-login. A later login() therefore
// always shows the login page. No initialisation check applies here.
void VIDuvuVez::logout() {
    if (const auto hooks = VIDuvuVezHooks::current(); hooks.hideLoginingTips) hooks.hideLoginingTips();
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    shared.setSid("");
    shared.setUserModel(std::nullopt);
    KXLoginUtil::setIsAutoLoginSDK(false);
    postResult(kxg::kMsgLogout, true, "");
}

// Dropping the observation means a cancelled login's late answer never reaches onAutoLoginFinish.
void VIDuvuVez::cancelRequest() {
    std::lock_guard lock(ops_->mutex);
    if (ops_->controllerLogin) ops_->controllerLogin->cancelRequest();
    ops_->autoLoginAnswer.reset();
}

void VIDuvuVez::pay() {
    if (refuse("pay", kxg::kMsgPayExit, true)) return;
    KXLogController::statProcessLogStartTime("PAY");
    showEntryPage(KXSharedInstance::kNodePay, "pay", true);
}

// The node type is set before the wait, and the page is shown without a second wait. When the hook
// is absent or returns false, a payment failure is posted and no page opens.
void VIDuvuVez::payWithPaymentInfo(const nlohmann::json& paymentInfo) {
    if (refuse("payWithPaymentInfo", kxg::kMsgPayExit, true)) return;
    KXSharedInstance::sharedIns().setCurrShowNodeType(KXSharedInstance::kNodePay);
    KXLogController::statProcessLogStartTime("PAY");
    waitForUiUpdate();
    const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    if (!hooks.addPaymentInfo || !hooks.addPaymentInfo(paymentInfo)) {
        postResult(kxg::kMsgPayExit, false, kxg::kRefusalPaymentData);
        return;
    }
    showEntryPage(KXSharedInstance::kNodePay, "pay", false);
}

void VIDuvuVez::enterUserCenter() {
    if (refuse("enterUserCenter", kxg::kMsgUserCenterExit, true)) return;
    showEntryPage(KXSharedInstance::kNodeUserCenter, "user_center", true);
}

// The stored flag is what KXFloatController::showFloatWindow checks, so hiding holds even when
// later code asks to show the window.
void VIDuvuVez::showFloatButton(bool show) {
    KXSharedInstance::sharedIns().setIsCpSetFloatHidden(!show);
    if (const auto hooks = VIDuvuVezHooks::current(); hooks.showFloatWindow) hooks.showFloatWindow(show);
}

void VIDuvuVez::submitExtendDataWithType(const std::string& category, const nlohmann::json& content) {
    std::shared_ptr<KXGameDataController> controller;
    {
        std::lock_guard lock(ops_->mutex);
        // Made on first use and kept. The submission runs outside the lock.
        if (!ops_->controllerGameData) ops_->controllerGameData = std::make_shared<KXGameDataController>();
        controller = ops_->controllerGameData;
    }
    controller->submitGameDataWithType(category, content);
}

void VIDuvuVez::parseAliPayResultWithURL(const std::string& url, const std::string& application) {
    // Does nothing when the hook is not set.
    if (const auto hooks = VIDuvuVezHooks::current(); hooks.parseBrevPayResult) hooks.parseBrevPayResult(url, application);
}

void VIDuvuVez::postVerifyGameUserReuslt(const KXResultPtr& result) {
    // Per VIDuvuVezProtocol, an asynchronous delegate answers its verification through this post.
    platform::NotificationCenter::defaultCenter().post(KXLoginController::kGameAccountLoginFin, result);
}

nlohmann::json VIDuvuVez::getGameParams() const {
    return KXGameInfo::params();
}

// Blocks only when the frequency is 0 and the state is 1. It spins the main run loop one source at
// a time until the state becomes 4, 5 or 0. Each pass that sees state 2 calls updatePackageIfNeed
// again.
void VIDuvuVez::waitForUiUpdate() {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    if (shared.uiUpdateFreq() != 0 || shared.uiUpdateState() != 1) return;
    const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    if (hooks.showLoadingAlertView) hooks.showLoadingAlertView(kUpdatingTitle);
    for (;;) {
        const int32_t state = shared.uiUpdateState();
        if (state == 4 || state == 5) break;
        // The frame timer does not fire inside this: it is blocked while its frame runs.
        platform::RunLoop::main().runOnce(platform::RunLoop::Wait::forSource);
        const int32_t now = shared.uiUpdateState();
        if (now == 2 && hooks.updatePackageIfNeed) hooks.updatePackageIfNeed();
        if (now == 0) break;
    }
    if (hooks.dismissLoadingAlertView) hooks.dismissLoadingAlertView();
}

// The node type is recorded before any wait. With no entry hook, or an empty path, only a warning
// is logged: no page opens and no result notification is posted.
void VIDuvuVez::showEntryPage(int32_t nodeType, const char* apiName, bool waitForUpdate) {
    KXSharedInstance::sharedIns().setCurrShowNodeType(nodeType);
    if (waitForUpdate) waitForUiUpdate();
    const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    const std::string page = hooks.entryFilePath ? hooks.entryFilePath(apiName) : std::string();
    if (page.empty()) {
        KXLogController::warnLog(kVIDuvuVezName, "showEntryPage", std::string("no entry page for ") + apiName);
        return;
    }
    if (hooks.showWebPage) hooks.showWebPage(page);
}
