/*
 * Decides in two steps whether to show the security banner. show picks the stored tip, variant 0
 * after a failed password login or variant 1 when the login count is due, then queries the risk
 * level. notificationResponse shows the banner only when the risk is above 2. secureMode_ carries
 * the chosen tip from show to the answer and the tap. secureRequestCancel_ lets clearTips discard
 * an answer that arrives later.
 */
#include "sdk/tips/KXSecureTipsController.h"

#include "sdk/core/KXJsonValue.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/tips/KXTipsDueCount.h"

namespace {
constexpr const char* kSecureTipsControllerName = "KXSecureTipsController";
}

void KXSecureTipsController::show() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    if (user) {
        // The count is kept because the tap later writes it into the link's source.
        loginCount_ = KXUserDao::userDao()->loginCountWithKxid(user->kxid);
        if (KXLoginUtil::isLastLoginPasswordFail()) {
            KXLogController::debugLog(kSecureTipsControllerName, "show", "上次登录密码错误, 需要发起请求检查密保状态");
            // A failed password login takes precedence, so the login count is not checked at all
            // in that case.
            secureMode_ = getTipsModel(KXTipsModel::kSecure, 0);
        } else if (isDueAtLoginCount(KXLoginUtil::TipsLoginAtWithKxid(user->kxid, KXTipsModel::kSecure, 1),
                                     loginCount_)) {
            KXLogController::debugLog(kSecureTipsControllerName, "show",
                                      "登录次数" + std::to_string(loginCount_) + "符合条件, 需要发起请求检查密保状态");
            secureMode_ = getTipsModel(KXTipsModel::kSecure, 1);
        }
    }
    // No user, neither condition met, or no stored tip: the chain moves on without sending a
    // query.
    if (!secureMode_) {
        KXLogController::debugLog(kSecureTipsControllerName, "show", "Tips 数据为空或链接不合法");
        tellDelegateFinished();
        return;
    }
    if (!secureStateCtrl_) secureStateCtrl_ = std::make_shared<KXSecureStateController>();
    std::weak_ptr<KXTipsController> weak = weak_from_this();
    // Only answers sent by this state controller arrive. The token kept in answer_ holds the
    // subscription until the answer resets it, so each query is heard once.
    answer_ = platform::NotificationCenter::defaultCenter().addObserver(
        KXSecureStateController::kNotificationName,
        [weak](const platform::Notification& n) {
            if (auto self = std::static_pointer_cast<KXSecureTipsController>(weak.lock())) self->notificationResponse(n);
        },
        secureStateCtrl_.get());
    secureRequestCancel_ = false;
    secureStateCtrl_->getSecureState();
    KXLogController::debugLog(kSecureTipsControllerName, "show", "Tips 开始发起密保状态查询");
}

void KXSecureTipsController::notificationResponse(const platform::Notification& notification) {
    const KXResponseModelPtr* response = notification.objectAs<KXResponseModelPtr>();
    // A missing response counts as risk 0, so it is treated as safe and the chain moves on.
    const int64_t risk = response && *response ? kxjson::integerAt((*response)->data(), "risk") : 0;
    KXLogController::debugLog(kSecureTipsControllerName, "notificationResponse", "密保安全级别为" + std::to_string(risk));
    answer_.reset();
    if (secureRequestCancel_) {
        KXLogController::debugLog(kSecureTipsControllerName, "notificationResponse", "更换帐号, 退出密保 Tips 显示");
        // After clearTips the answer is dropped without telling the delegate, since the chain was
        // already cleared.
        return;
    }
    // At risk 2 or below no banner shows, and the variant 1 due counts for this user are cleared.
    if (risk <= 2) {
        KXLogController::debugLog(kSecureTipsControllerName, "notificationResponse", "密保安全, 不弹出");
        if (const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel())
            KXLoginUtil::clearTipsLoginAtWith(user->kxid, KXTipsModel::kSecure, 1);
        tellDelegateFinished();
        return;
    }
    makeBanner(*secureMode_, KXTipsModel::kSecure, true);
    tipsViewFadeIn();
    writeStat("tips_Prebind_t", "密保Tips弹出");
}

void KXSecureTipsController::clearTips() {
    secureRequestCancel_ = true;
    KXTipsController::clearTips();
}

void KXSecureTipsController::onButtonTap(KXTipsView&) {
    writeStat("tips_Prebind_b", "密保Tips_关闭");
    didShowTipsFinish();
}

void KXSecureTipsController::onTap(KXTipsView& view) {
    writeStat("tips_Prebind_l", "密保Tips_设置");
    auto keep = std::static_pointer_cast<KXTipsView>(view.shared_from_this());
    std::string url = secureMode_ ? secureMode_->contentUrl : std::string();
    const int64_t subType = secureMode_ ? kxjson::integerAt(secureMode_->extendDic, "subType") : -1;
    // subType 0 gives "pwfalse" and 1 gives "loginpage_" plus the login count, for example
    // "loginpage_5". Any other value, or -1 when there is no tip, gives an empty source.
    const std::string source = subType == 0   ? "pwfalse"
                               : subType == 1 ? "loginpage_" + std::to_string(loginCount_)
                                              : "";
    url = replaceTipsPlaceholder(url, "source", source);
    // The filled link is written back into the stored tip.
    if (secureMode_) secureMode_->contentUrl = url;
    openLinkAndWait(url, "密保 Tips 链接合法,跳转到链接页面", "密保Tips 无链接显示, 准备显示下一条");
    onShowFinished(*keep);
}
