// KXSecureStateController: asks the account service for the current user's risk level
// ("kxid.account.querySecureState") and posts every answer, failures included, under
// "kx_notification_name_get_secure_state_fin" with itself as sender. Without a session it
// sends nothing and never answers. Made with std::make_shared.
#pragma once

#include "sdk/core/KXBaseRequestController.h"

class KXSecureStateController : public KXBaseRequestController {
  public:
    static constexpr const char* kNotificationName = "kx_notification_name_get_secure_state_fin";

    KXSecureStateController() : KXBaseRequestController(kNotificationName) {}

    void getSecureState();
    void handleResponse(const KXResponseModelPtr& response) override;
};
