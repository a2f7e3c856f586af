// KXRegisterController: creates a platform account from the registration page's form
// ("kxid.user.register", the form sent unchanged). On success the new account (named by its
// platform id, with the form's password) becomes the current user, is stored, and is the last
// login with both automatic-login flags on. Posts "kx_notification_name_reg_fin" with a
// KXResponseModelPtr whose data is the reply's whole data, and itself as sender.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sdk/core/KXBaseRequestController.h"

class KXRegisterController : public KXBaseRequestController {
  public:
    KXRegisterController() : KXBaseRequestController("kx_notification_name_reg_fin") {}

    void registerWithUserInfo(const nlohmann::json& userInfo);
    void handleResponse(const KXResponseModelPtr& response) override;

  private:
    std::string m_password;
};
