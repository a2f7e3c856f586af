/*
 * Three paths meet here. startShowLoginingTips and loginFinished both lead to willUpdateTips,
 * which shows the welcome banner and runs updateTips after getTipsInfoTime. The synchronous fetch
 * in updateTips leads to scheduleFirstBanner, which starts the change-password banner after
 * firstTipsDisplayTime. Each banner then asks scheduleTipsFinish for a timer whose onTipsFinish
 * picks the next kind. The login flags, currentUpdateId_ and tipsController_ are the shared state:
 * resetController clears the flags and raises the generation, and hiddenTips drops the banner and
 * its timers.
 */
#include "sdk/tips/KXTipsShowController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXJsonValue.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/tips/KXTipsUpdateController.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/tips/KXWelcomeTipsController.h"

namespace {

constexpr const char* kTipsShowControllerName = "KXTipsShowController";
constexpr const char* kWaitFinished = "waitFinished";
constexpr const char* kUpdateTips = "updateTips";
constexpr const char* kStartPassword = "startshowPasswordTips";
constexpr const char* kTipsFinish = "onTipsFinish";

std::shared_ptr<KXTipsShowController>& sharedSequencer() {
    static std::shared_ptr<KXTipsShowController> sequencer;
    return sequencer;
}

// The configuration's value: absent gives `absent`, 0 gives `zero`.
double configSeconds(const char* key, double absent, double zero) {
    const nlohmann::json config = KXSharedInstance::sharedIns().clientConfig();
    if (!config.is_object() || !config.contains(key)) return absent;
    const int64_t seconds = kxjson::integerValue(config[key]);
    return seconds == 0 ? zero : static_cast<double>(seconds);
}

}  // namespace

// The hooks look the instance up on each call instead of capturing it, so after resetForTesting
// they reach a new instance or do nothing.
std::shared_ptr<KXTipsShowController> KXTipsShowController::shareTSController() {
    if (!sharedSequencer()) {
        sharedSequencer() = std::make_shared<KXTipsShowController>();
        KXLoginFinishHooks::setTipsSequencer(
            [] { return sharedSequencer() && sharedSequencer()->isLoginFromSDK(); },
            [] {
                if (sharedSequencer()) sharedSequencer()->loginFinished();
            });
    }
    return sharedSequencer();
}

// hiddenLoginTips raises the generation, so hops the old instance posted are skipped even if it
// outlives this reset.
void KXTipsShowController::resetForTesting() {
    if (sharedSequencer()) sharedSequencer()->hiddenLoginTips();
    sharedSequencer().reset();
}

KXTipsShowController::~KXTipsShowController() {
    platform::RunLoop::main().cancelPerforms(performs_);
}

// Gives 0 when accounts may be changed, so the logging-in banner does not hold the login result
// back.
double KXTipsShowController::loginTipsShowTime() {
    if (VIDuvuVez::defaultSDK().allowChangeAccount()) return 0;
    return configSeconds("loginTipsShowTime", 3, 0);
}

double KXTipsShowController::getTipsInfoTime() {
    return configSeconds("getTipsInfoTime", 0, 0);
}

double KXTipsShowController::firstTipsDisplayTime() {
    return configSeconds("firstTipsDispalyTime", 5, 5);
}

// The generation is captured now, not when fn runs. Any resetController or updateTips between
// posting and running raises currentUpdateId_, and fn is then dropped.
void KXTipsShowController::hop(std::function<void(KXTipsShowController&)> fn) {
    std::weak_ptr<KXTipsShowController> weak = weak_from_this();
    const int32_t generation = currentUpdateId_;
    platform::RunLoop::main().post([weak, generation, fn = std::move(fn)] {
        auto self = weak.lock();
        if (self && self->currentUpdateId_ == generation) fn(*self);
    });
}

void KXTipsShowController::setFloatInteraction(bool enabled) {
    if (!VIDuvuVez::defaultSDK().isShowFloatButton()) return;
    const KXLoginFinishHooks hooks = KXLoginFinishHooks::current();
    if (hooks.setFloatWindowInteraction) hooks.setFloatWindowInteraction(enabled);
}

void KXTipsShowController::showOverlay() {
    platform::ui::Window* key = platform::ui::Application::shared().keyWindow();
    if (!key) return;
    overlay_ = std::make_unique<platform::ui::ActivityOverlay>();
    overlay_->show(key->shared_from_this(), "");
}

void KXTipsShowController::hideOverlay() {
    if (overlay_) overlay_->hideAnimated();
    overlay_.reset();
}

// Order matters: startshowTipsWithType calls hiddenTips, which cancels the waitFinished perform,
// so the timer is scheduled only after the banner is up.
void KXTipsShowController::startShowLoginingTips() {
    setFloatInteraction(false);
    isLoginFromSDK_ = true;
    isWaitFinished_ = false;
    startshowTipsWithType(KXWelcomeTipsController::kLoggingIn);
    std::weak_ptr<KXTipsShowController> weak = weak_from_this();
    platform::RunLoop::main().performAfter(performs_, kWaitFinished, platform::fromSeconds(loginTipsShowTime()), [weak] {
        if (auto self = weak.lock()) self->waitFinished();
    });
    showOverlay();
}

void KXTipsShowController::waitFinished() {
    isWaitFinished_ = true;
    if (isLoginFinished_) {
        hideOverlay();
        willUpdateTips();
    }
}

void KXTipsShowController::loginFinished() {
    setFloatInteraction(false);
    isLoginFinished_ = true;
    // isLoginFinished_ was just set, so this means the timer already fired or no logging-in banner
    // ran. With loginTipsShowTime 3, a login answering after 1 s waits for waitFinished at 3 s,
    // while one answering after 5 s moves on here.
    if ((isWaitFinished_ && isLoginFinished_) || !isLoginFromSDK_) {
        hideOverlay();
        willUpdateTips();
    }
}

void KXTipsShowController::willUpdateTips() {
    // Posted before the flags clear: the end-of-login handler asks isLoginFromSDK meanwhile.
    if (!VIDuvuVez::defaultSDK().allowChangeAccount() && isLoginFromSDK_)
        KXNotificationUtil::postNotificationName(kxg::kMsgLoginFin, result_);
    setFloatInteraction(true);
    // The logging-in banner's own controller is told to show the welcome message. Otherwise a
    // fresh welcome-back banner is started, which first hides the current one.
    if (isLoginFromSDK_ && tipsController_) tipsController_->showWelcomeMsg();
    else startshowTipsWithType(KXWelcomeTipsController::kWelcomeBack);
    isWaitFinished_ = false;
    isLoginFinished_ = false;
    isLoginFromSDK_ = false;
    std::weak_ptr<KXTipsShowController> weak = weak_from_this();
    fetchFailure_ = platform::NotificationCenter::defaultCenter().addObserver(
        KXTipsUpdateController::kNotificationName, [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->checkTips(n);
        });
    const double seconds = getTipsInfoTime();
    KXLogController::debugLog(kTipsShowControllerName, "willUpdateTips",
                              std::to_string(static_cast<int64_t>(seconds)) + "秒后发起获取 Tips 请求");
    // The delay is registered one pass later through hop, so a reset in between keeps the fetch
    // from being scheduled at all.
    hop([seconds](KXTipsShowController& self) {
        std::weak_ptr<KXTipsShowController> weak = self.weak_from_this();
        platform::RunLoop::main().performAfter(self.performs_, kUpdateTips, platform::fromSeconds(seconds), [weak] {
            if (auto sequencer = weak.lock()) sequencer->updateTips();
        });
    });
}

void KXTipsShowController::updateTips() {
    const int32_t id = ++currentUpdateId_;
    auto fetch = std::make_shared<KXTipsUpdateController>(id);
    // runningFetch_ is set only for the synchronous call, so checkTips accepts notifications
    // posted during it and none after. The re-login wait inside spins the main run loop, so a
    // reset can run meanwhile and raise currentUpdateId_.
    runningFetch_ = fetch.get();
    fetch->updateTipsSyc();
    runningFetch_ = nullptr;
    // Skipped when a reset ran during the fetch (for example 4 tagged, 5 current). Otherwise it
    // schedules the first banner, unless checkTips already did so for this generation.
    if (currentUpdateId_ == fetch->controllerId()) scheduleFirstBanner();
}

void KXTipsShowController::checkTips(const platform::Notification& notification) {
    // Only the fetch of the current generation leads on: one started before a reset does not.
    const auto* fetch = static_cast<const KXTipsUpdateController*>(runningFetch_);
    // A notification from another request controller, or one arriving outside updateTips, is
    // ignored.
    if (!fetch || notification.sender != static_cast<const KXBaseRequestController*>(fetch) ||
        fetch->controllerId() != currentUpdateId_)
        return;
    fetchFailure_.reset();
    scheduleFirstBanner();
}

void KXTipsShowController::scheduleFirstBanner() {
    // Two paths reach this in one generation: checkTips on a failure notification, and updateTips
    // after the fetch returns. Whichever runs first sets firstBannerGeneration_ (for example to
    // 4), and the other returns here.
    if (firstBannerGeneration_ == currentUpdateId_) return;
    firstBannerGeneration_ = currentUpdateId_;
    const double seconds = firstTipsDisplayTime();
    KXLogController::debugLog(kTipsShowControllerName, "updateTips", std::to_string(static_cast<int64_t>(seconds)) + "秒后准备显示 tips");
    hop([seconds](KXTipsShowController& self) {
        std::weak_ptr<KXTipsShowController> weak = self.weak_from_this();
        platform::RunLoop::main().performAfter(self.performs_, kStartPassword, platform::fromSeconds(seconds), [weak] {
            if (auto sequencer = weak.lock()) sequencer->startshowPasswordTips();
        });
    });
}

void KXTipsShowController::startshowPasswordTips() {
    startshowTipsWithType(KXTipsModel::kPassword);
}

void KXTipsShowController::onTipsFinish() {
    if (!tipsController_) return;
    const int32_t finished = tipsController_->tipsType();
    // The next banner depends on the one that ended. A change-password banner without success
    // leads to account protection, and every other case leads to an operator message. An operator
    // banner without success ends the chain.
    if (finished == KXTipsModel::kOperator && !tipsController_->isSuccess()) return;
    if (finished == KXTipsModel::kPassword && !tipsController_->isSuccess()) startshowTipsWithType(KXTipsModel::kSecure);
    else startshowTipsWithType(KXTipsModel::kOperator);
}

void KXTipsShowController::scheduleTipsFinish(const KXTipsController& from, double seconds) {
    // A finish request from a controller that has since been replaced is ignored, so it cannot cut
    // the current banner short.
    if (tipsController_.get() != &from) return;
    std::weak_ptr<KXTipsShowController> weak = weak_from_this();
    platform::RunLoop::main().performAfter(performs_, kTipsFinish, platform::fromSeconds(seconds), [weak] {
        if (auto self = weak.lock()) self->onTipsFinish();
    });
}

void KXTipsShowController::cancelTipsFinish() {
    platform::RunLoop::main().cancelPerforms(performs_, kTipsFinish);
}

void KXTipsShowController::hiddenLoginTips() {
    resetController();
    hiddenTips();
}

void KXTipsShowController::resetController() {
    hideOverlay();
    isLoginFromSDK_ = false;
    isWaitFinished_ = false;
    isLoginFinished_ = false;
    ++currentUpdateId_;
}

void KXTipsShowController::hiddenTips() {
    if (!tipsController_) return;
    // Moved out first, so tipsController_ is already empty while clearTips runs.
    std::shared_ptr<KXTipsController> old = std::move(tipsController_);
    tipsController_.reset();
    if (old->isShowing()) old->clearTips();
    // Released on the next pass: the replaced controller may be inside one of its own calls.
    platform::RunLoop::main().post([old] {});
    // Every banner change cancels these four timers, the fetch and wait timers included, so
    // callers start a banner before scheduling them.
    for (const char* key : {kStartPassword, kTipsFinish, kUpdateTips, kWaitFinished})
        platform::RunLoop::main().cancelPerforms(performs_, key);
}

void KXTipsShowController::startshowTipsWithType(int32_t type) {
    hiddenTips();
    tipsController_ = KXTipsController::tipsControllerWithType(type, weak_from_this());
    if (!tipsController_) return;
    std::shared_ptr<KXTipsController> running = tipsController_;  // alive through its own show
    running->show();
}

void KXTipsShowController::updateTipsWindowWithCurrMessageView() {
    auto sequencer = sharedSequencer();
    if (!sequencer || !sequencer->tipsController_ || !sequencer->tipsController_->tipsViewShowing()) return;
    const auto& view = sequencer->tipsController_->tipsViewShowing();
    KXSharedInstance::sharedIns().windowTips()->updateWindowFrame(
        platform::ui::Rect(view->frame().x(), -view->frame().y(), view->bounds().width(), view->bounds().height()));
}
