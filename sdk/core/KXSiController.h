// KXSiController: obtains the device token ("si.apply" to the device-token service) and keeps
// it in the user defaults under "kxg_sdk_save_k_si". Posts "kx_notification_name_get_si_fin"
// with the reply when done.
#pragma once

#include <string>

#include "sdk/core/KXBaseRequestController.h"

class KXSiController : public KXBaseRequestController {
  public:
    static constexpr const char* kSiKey = "kxg_sdk_save_k_si";

    KXSiController() : KXBaseRequestController("kx_notification_name_get_si_fin") {}

    static std::string si();
    static bool isSiExist() { return !si().empty(); }
    // Stores a non-empty token; an empty one changes nothing.
    static void saveSI(const std::string& token);

    void beginGetSi();
    void handleResponse(const KXResponseModelPtr& response) override;
};
