/*
 * Thin posting helpers over the default notification centre: every exit notification goes through
 * postNotificationName with no object, and the unlogged exit is posted only while the shared state
 * holds no session id.
 */
#include "sdk/core/KXNotificationUtil.h"

#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXSharedInstance.h"

void KXNotificationUtil::postNotificationName(std::string name, std::any object) {
    platform::NotificationCenter::defaultCenter().post(std::move(name), std::move(object));
}

void KXNotificationUtil::postUnloginExitNotificationWhenExitSdk() {
    if (KXSharedInstance::sharedIns().sid().empty()) postNotificationName(kxg::kMsgExitWithoutLogin);
}

void KXNotificationUtil::postPayExitNotification() {
    postNotificationName(kxg::kMsgPayExit);
}

void KXNotificationUtil::postUserCenterExitNotification() {
    postNotificationName(kxg::kMsgUserCenterExit);
}
