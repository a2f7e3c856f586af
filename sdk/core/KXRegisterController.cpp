/*
 * Registers a platform account in two steps: registerWithUserInfo keeps the form's password and
 * posts the form, and handleResponse turns the reply into the current, stored user. The user is
 * built from the reply's kxid and nickname plus that kept password. The password sits in
 * m_password only between the two calls, so a second registration sent before the first reply
 * comes back replaces it.
 */
#include "sdk/core/KXRegisterController.h"

#include "sdk/core/KXJsonText.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"

void KXRegisterController::registerWithUserInfo(const nlohmann::json& userInfo) {
    m_password = kxjson::text(userInfo, "password");
    postData(userInfo, "kxid.user.register", KXUrlUtil::kxidUrlStr());
}

void KXRegisterController::handleResponse(const KXResponseModelPtr& reply) {
    // A separate copy of the reply, so swapping it for the default failure below leaves the reply
    // itself untouched.
    KXResponseModelPtr result = KXResponseModel::initWithServerResponse(*reply);
    const nlohmann::json& data = reply->data();
    const std::string kxid = kxjson::text(data, "kxid");
    if (result->isSuccess() && kxid.empty()) {
        // An account without an id could never log in again.
        result = KXResponseModel::failDefaultResponse();
    } else if (result->isSuccess()) {
        KXUserModel user(kxid, m_password, KXUserModel::kPlatformAccount);
        user.kxid = kxid;
        user.isRandomPassword = true;
        user.isPasswordChanged = false;
        user.nickname = kxjson::text(data, "nickname");
        KXSharedInstance::sharedIns().setUserModel(user);
        KXUserDao::userDao()->saveUser(user);
        KXLoginUtil::setIsAutoLoginH5(true);
        KXLoginUtil::setIsAutoLoginSDK(true);
        KXLoginUtil::setLastLoginAccount(kxid, KXUserModel::kPlatformAccount);
        VIDuvuVez::defaultSDK().setGameName(kxjson::text(data, "gameName"));
    }
    // Cleared on every outcome, success or failure, before the notification goes out.
    m_password.clear();
    postNotificationWithResponse(result);
}
