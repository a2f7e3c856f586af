/*
 * Runs one password change. changOldPassword keeps both passwords, sendChange posts them with the
 * current sid, and handleResponse settles the reply. Status 11 leads to at most one re-login,
 * which resends the same change. Every outcome goes through finish, which clears the passwords and
 * posts.
 */
#include "sdk/core/KXChangePasswordController.h"

#include "sdk/core/KXJsonText.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/KXWebHooks.h"

namespace {

constexpr const char* kChangePasswordControllerName = "KXChangePasswordController";

}  // namespace

void KXChangePasswordController::changOldPassword(const std::string& oldPassword, const std::string& newPassword) {
    // An empty password posts the default failure at once without touching the kept state, and
    // nothing is sent.
    if (oldPassword.empty() || newPassword.empty()) {
        postNotificationWithResponse(KXResponseModel::failDefaultResponse());
        return;
    }
    m_oldPassword = oldPassword;
    m_newPassword = newPassword;
    // Reset so this change gets its own single re-login on an expired session.
    m_relogged = false;
    sendChange();
}

void KXChangePasswordController::sendChange() {
    // The sid is read at each send, so the resend after a re-login uses whatever sid the shared
    // instance holds by then.
    const nlohmann::json data = {{"sid", KXSharedInstance::sharedIns().sid()},
                                 {"password", m_oldPassword},
                                 {"newPassword", m_newPassword}};
    postData(data, "kxid.user.changePassword", KXUrlUtil::kxidUrlStr());
}

void KXChangePasswordController::handleResponse(const KXResponseModelPtr& reply) {
    if (reply->isSuccess()) {
        const nlohmann::json& data = reply->data();
        const std::string sid = kxjson::text(data, "sid");
        // When the reply data has no "timeout", kDefaultTimeout (3600) is used.
        const int64_t timeout = kxjson::integer(data, "timeout", kDefaultTimeout);
        KXSharedInstance& shared = KXSharedInstance::sharedIns();
        const std::optional<KXUserModel> user = shared.userModel();
        auto dao = KXUserDao::userDao();
        // A server success still ends as a failure when there is no current user or the local
        // password update fails.
        if (user && dao->changePasswordWithAccount(user->account, user->accountType, m_newPassword)) {
            KXResponseModelPtr result = KXResponseModel::initWithServerResponse(*reply);
            result->setData({{"timeout", timeout}, {"sid", sid}, {"newPassword", m_newPassword}});
            // Reloaded from the dao after the update, so the shared model matches the stored
            // account.
            shared.setUserModel(dao->userWithAccount(user->account, user->accountType));
            finish(result);
        } else {
            KXLogController::errorLog(kChangePasswordControllerName, "handleResponse", "CHANGE_PASSWORD",
                                      "change local password fail 01, response = " + reply->description());
            finish(KXResponseModel::failResponseWithMessage("修改密码失败"));
        }
        return;
    }
    if (reply->statusCode() == 11) {
        // One re-login per change: a second expiry ends it as a failed re-login would.
        if (m_relogged) {
            failRelogin();
        } else {
            reloginCurrUser();
        }
        return;
    }
    // Any other status keeps the server's code, and adds a generic network message only when the
    // server gave none.
    KXResponseModelPtr result = KXResponseModel::initWithServerResponse(*reply);
    if (result->message().empty()) result->setMessage("网络连接失败，请稍后再试");
    finish(result);
}

void KXChangePasswordController::reloginCurrUser() {
    m_relogged = true;
    // The lambda captures this raw; m_relogin is declared last, so it is destroyed first and never
    // calls back into a dying controller.
    const bool started = m_relogin.start([this](const KXResponseModelPtr& result) {
        if (result->isSuccess()) {
            sendChange();
        } else {
            failRelogin();
        }
    });
    // A login that could not start ends the same way as a failed one.
    if (!started) failRelogin();
}

void KXChangePasswordController::failRelogin() {
    finish(KXResponseModel::failReloginResponse());
    // The failure is posted before the login page is shown.
    KXWebHooks::showLoginEntryPage();
}

void KXChangePasswordController::finish(const KXResponseModelPtr& result) {
    m_oldPassword.clear();
    m_newPassword.clear();
    postNotificationWithResponse(result);
}
