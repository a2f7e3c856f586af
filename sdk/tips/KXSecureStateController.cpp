/*
 * Sends the secure-state query for the current session and posts the answer as a notification.
 * With an empty sid it returns before logging or sending anything.
 */
#include "sdk/tips/KXSecureStateController.h"

#include "sdk/core/KXLogController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"

namespace {
constexpr const char* kSecureStateControllerName = "KXSecureStateController";
}

void KXSecureStateController::getSecureState() {
    const std::string sid = KXSharedInstance::sharedIns().sid();
    if (sid.empty()) return;
    KXLogController::debugLog(kSecureStateControllerName, "getSecureState", "向服务器发起获取密保状态请求");
    postData({{"sid", sid}}, "kxid.account.querySecureState", KXUrlUtil::kxidUrlStr());
}

void KXSecureStateController::handleResponse(const KXResponseModelPtr& response) {
    // A null response is logged as "null" and still posted, so a listener hears back even when the
    // request failed.
    KXLogController::debugLog(kSecureStateControllerName, "handleResponse",
                              "服务器发起获取密保状态请求,结果：" + (response ? response->description() : std::string("null")));
    postNotificationWithResponse(response);
}
