/*
 * Decides in show whether the user gets the change-password banner. Each of these hands on at once
 * through tellDelegateFinished: no user, a password that is not random, a login count that is not
 * due, or no stored tip. A user whose password is no longer random also loses the stored password
 * tip. A tap opens the tip's link with the message id filled in.
 */
#include "sdk/tips/KXPasswordTipsController.h"

#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/tips/KXTipsDueCount.h"

namespace {
constexpr const char* kPasswordTipsControllerName = "KXPasswordTipsController";
}

void KXPasswordTipsController::show() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    if (!user) {
        tellDelegateFinished();
        return;
    }
    const int64_t count = KXUserDao::userDao()->loginCountWithKxid(user->kxid);
    // The count is turned into text only for the log lines.
    const std::string counted = std::to_string(count);
    if (!user->isRandomPassword) {
        KXLogController::debugLog(kPasswordTipsControllerName, "show", "不需要显示密码Tips, 随机密码: 否, 登录次数: " + counted);
        if (const std::optional<KXTipsModel> stored = getTipsModel(KXTipsModel::kPassword))
            deleteCurrentTipsById(stored->incrementId);
        tellDelegateFinished();
        return;
    }
    // The due login counts stored for this user and kind, with 0 as the fallback, are checked
    // against the current count by isDueAtLoginCount.
    if (!isDueAtLoginCount(KXLoginUtil::TipsLoginAtWithKxid(user->kxid, KXTipsModel::kPassword, 0), count)) {
        KXLogController::debugLog(kPasswordTipsControllerName, "show", "不需要显示密码Tips, 随机密码: 是, 登录次数: " + counted);
        tellDelegateFinished();
        return;
    }
    KXLogController::debugLog(kPasswordTipsControllerName, "show", "需要显示密码Tips, 随机密码: 是, 登录次数: " + counted);
    const std::optional<KXTipsModel> model = getTipsModel(KXTipsModel::kPassword);
    if (!model) {
        tellDelegateFinished();
        return;
    }
    makeBanner(*model, KXTipsModel::kPassword, true);
    tipsViewFadeIn();
    writeStat("tips_ChangePW_t", "密码Tips弹出");
}

void KXPasswordTipsController::onButtonTap(KXTipsView&) {
    writeStat("tips_ChangePW_b", "密码Tips_关闭");
    didShowTipsFinish();
}

void KXPasswordTipsController::onTap(KXTipsView& view) {
    writeStat("tips_ChangePW_l", "密码Tips_修改");
    auto keep = std::static_pointer_cast<KXTipsView>(view.shared_from_this());
    std::string url = view.tipsModel() ? view.tipsModel()->contentUrl : std::string();
    // The tipsMsgId placeholder in the link receives this controller's message id.
    url = replaceTipsPlaceholder(url, "tipsMsgId", std::to_string(messageId()));
    openLinkAndWait(url, "密码 Tips 链接合法,跳转到链接页面", "密码 Tips 无链接显示, 准备显示下一条");
    // The view is held from before the link opens until onShowFinished receives it.
    onShowFinished(*keep);
}
