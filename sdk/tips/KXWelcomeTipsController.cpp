/*
 * Shows the login-time banner and turns it into the welcome banner once the login succeeds. show()
 * builds a banner from welcomeModel() and fades it in. showWelcomeMsg() switches the kind and, if
 * a banner is up, updates it in place and restarts its fade-out timer. The button clears the
 * session and then either returns to the login page or posts a logout, depending on the kind.
 */
#include "sdk/tips/KXWelcomeTipsController.h"

#include "platform/foundation/RunLoop.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/tips/KXTipsText.h"

namespace {
constexpr const char* kWelcomeTipsControllerName = "KXWelcomeTipsController";
}

std::string KXWelcomeTipsController::displayName(const std::string& name) {
    // A name that a 14-character substring leaves unchanged is short enough; a 20-character name
    // becomes its first 13 characters plus "...", which is 16 in all.
    if (KXTipsText::substring(name, 0, 14) == name) return name;
    return KXTipsText::substring(name, 0, 13) + "...";
}

KXTipsModel KXWelcomeTipsController::welcomeModel() const {
    const std::string name = displayName(KXLoginUtil::lastLoginNickname());
    const bool welcome = tipsType_ == kWelcomeBack;
    // The welcome banner lasts 3 s, while the logging-in one gets -1 as its display time.
    return KXTipsModel::local(KXLoginUtil::lastLoginAccount().value_or(""),
                              name + (welcome ? ", 欢迎回来" : ", 登录中..."), welcome ? 3 : -1, 1);
}

void KXWelcomeTipsController::show() {
    const bool allowChange = VIDuvuVez::defaultSDK().allowChangeAccount();
    // The button shows on the welcome banner only if changing account is allowed, and on the
    // logging-in banner only if it is not.
    makeBanner(welcomeModel(), KXTipsView::kWelcomeType, tipsType_ == kWelcomeBack ? allowChange : !allowChange);
    if (tipsType_ == kLoggingIn) writeStat("I_Tips_Loading_t", "登录 Tips 弹出");
    tipsViewFadeIn();
    KXLogController::debugLog(kWelcomeTipsControllerName, "show", "显示Loging Tips");
}

void KXWelcomeTipsController::showWelcomeMsg() {
    tipsType_ = kWelcomeBack;
    if (!tipsViewShowing_) return;
    tipsViewShowing_->updateWithTipsModel(welcomeModel(), KXTipsView::kWelcomeType,
                                          VIDuvuVez::defaultSDK().allowChangeAccount());
    // Any fade-out already scheduled is dropped, so the welcome banner gets its full duration
    // counted from now.
    platform::RunLoop::main().cancelPerforms(performs_, "onAutoFadeOut");
    scheduleAutoFadeOut(tipsViewShowing_->duration());
}

void KXWelcomeTipsController::onAutoFadeOut(KXTipsView& view) {
    tipsViewFadeOut(std::static_pointer_cast<KXTipsView>(view.shared_from_this()), true);
}

void KXWelcomeTipsController::onButtonTap(KXTipsView&) {
    // The reference keeps this controller alive through the rest of the handler in case
    // resetController() releases the last other owner.
    auto keep = shared_from_this();
    if (auto target = delegate()) target->resetController();
    if (tipsType_ == kLoggingIn) writeStat("I_Tips_Loading_Logout_b", "点击退出");
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    // The sid, the user model and auto-login are all cleared before either branch, so both the
    // login page and the logout listeners see a logged-out state.
    shared.setSid("");
    shared.setUserModel(std::nullopt);
    KXLoginUtil::setIsAutoLoginSDK(false);
    const KXTipsPageHooks pages = KXTipsPageHooks::current();
    if (tipsType_ == kLoggingIn) {
        if (pages.presentPage && pages.loginEntryURL) pages.presentPage(pages.loginEntryURL());
        if (pages.cancelLoginRequest) pages.cancelLoginRequest();
    } else {
        KXNotificationUtil::postNotificationName(kxg::kMsgLogout, KXResult::resultWithIsSuccess(true, "注销成功"));
    }
}
