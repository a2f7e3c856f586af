// KXNotificationController: reacts to the end of logins and registrations for the whole
// process once the SDK has armed it. A successful game login counts the login, shows the
// floating button and tells the tips sequencer; a login reply updates the accounts that
// need a captcha; a successful login or registration starts the heartbeat. Made through
// shared(); observing a name twice changes nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

class KXNotificationController {
  public:
    static constexpr const char* kLoginFin = "kx_notification_name_login_fin";
    static constexpr const char* kRegFin = "kx_notification_name_reg_fin";

    static std::shared_ptr<KXNotificationController> shared();

    // Records the name and observes it when it is one of the three above.
    void addGlobalNotificationWithName(std::string_view name);
    const std::vector<std::string>& notificationNameArray() const { return m_names; }

    void onLoginFinish(const platform::Notification& notification);
    void onInnerLoginFinish(const platform::Notification& notification);
    void onRegisterFinish(const platform::Notification& notification);

    // Drops the shared controller and its observations (test support).
    static void resetForTesting();

  private:
    std::vector<std::string> m_names;
    std::vector<platform::ObserverToken> m_observations;  // last member: dropped first
};
