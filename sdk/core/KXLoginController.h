// KXLoginController: logs one account in and stores the outcome. Platform accounts (type 2)
// go to "kxid.user.login"; game accounts (type 1) are checked by the game's delegate, whose
// session id is confirmed with "kxid.bind.verify" and recorded as bound to the platform
// account the server names. Posts "kx_notification_name_login_fin" with a KXResponseModelPtr
// (platform logins with user info {"account", "accountType"}) and itself as sender: callers
// observe their own controller (addOwnNotificationObserverWithTarget), so a login run by
// someone else never answers them. Made with std::make_shared.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXBaseRequestController.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXUserModel.h"

class KXBindVerifyController;

class KXLoginController : public KXBaseRequestController {
  public:
    static constexpr const char* kGameAccountLoginFin = "kx_notification_name_game_account_login_fin";

    KXLoginController() : KXBaseRequestController("kx_notification_name_login_fin") {}

    // Types other than 1 and 2 start nothing.
    void loginWithUserModel(const KXUserModel& user);
    void handleResponse(const KXResponseModelPtr& response) override;
    void bindVerifySid(const std::string& sid);
    void onVerifyAsynGameUserFinish(const platform::Notification& notification);
    void onBindVerifyFinish(const platform::Notification& notification);

    const std::optional<KXUserModel>& user() const { return m_user; }

  private:
    void finishGameCheck(const KXResultPtr& result);

    std::optional<KXUserModel> m_user;
    std::shared_ptr<KXBindVerifyController> m_bindController;
    platform::ObserverToken m_gameAnswer;  // last member: dropped first
};
