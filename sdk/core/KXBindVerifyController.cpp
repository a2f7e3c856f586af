/*
 * Posts a session id to the kxid bind-verify service and forwards the reply unchanged as the
 * notification object.
 */
#include "sdk/core/KXBindVerifyController.h"

#include "sdk/core/KXUrlUtil.h"

void KXBindVerifyController::bindVerifySid(const std::string& sid) {
    postData({{"sid", sid}}, "kxid.bind.verify", KXUrlUtil::kxidUrlStr());
}

void KXBindVerifyController::handleResponse(const KXResponseModelPtr& response) {
    postNotificationWithObject(response);
}
