// KXUserRelogin: logs the current user in again for a controller whose session expired and
// hands it the login's result. It hears only its own login controller, and never after it is
// destroyed, so an owner keeps it as a member and may capture itself in the callback.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXResponseModel.h"

class KXLoginController;

class KXUserRelogin {
  public:
    using Done = std::function<void(const KXResponseModelPtr& result)>;

    // Starts the login; false, with nothing started, when there is no current user.
    bool start(Done done);
    // Drops a login under way; its result is not handed on.
    void cancel();

  private:
    std::shared_ptr<KXLoginController> m_loginController;
    platform::ObserverToken m_observation;  // last: goes first
};
