// KXChangePasswordController: changes the current user's password ("kxid.user.changePassword"
// {"sid", "password": old, "newPassword"}) and stores the new one. A reply saying the session
// expired (11) logs the current user in again once and repeats the change; when that login
// fails, or the repeated change meets 11 again, the change ends with the re-login failure and
// the SDK web view shows the login page. Posts "kx_notification_name_change_password_fin"
// with a KXResponseModelPtr and itself as sender; one controller serves one change.
#pragma once

#include <memory>
#include <string>

#include "sdk/core/KXBaseRequestController.h"
#include "sdk/core/KXUserRelogin.h"

class KXChangePasswordController : public KXBaseRequestController {
  public:
    static constexpr int64_t kDefaultTimeout = 3600;

    KXChangePasswordController() : KXBaseRequestController("kx_notification_name_change_password_fin") {}

    void changOldPassword(const std::string& oldPassword, const std::string& newPassword);
    void handleResponse(const KXResponseModelPtr& response) override;

  private:
    void sendChange();
    void reloginCurrUser();
    void failRelogin();
    void finish(const KXResponseModelPtr& result);

    std::string m_oldPassword;
    std::string m_newPassword;
    bool m_relogged = false;
    KXUserRelogin m_relogin;  // last: its login never answers a controller being destroyed
};
