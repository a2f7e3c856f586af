// KXBindVerifyController: confirms a session id that the game returned for one of its own
// accounts ("kxid.bind.verify" {"sid"}), posting "kx_notificaton_name_bind_verify_fin" with the
// reply.
#pragma once

#include <string>

#include "sdk/core/KXBaseRequestController.h"

class KXBindVerifyController : public KXBaseRequestController {
  public:
    KXBindVerifyController() : KXBaseRequestController("kx_notificaton_name_bind_verify_fin") {}

    void bindVerifySid(const std::string& sid);
    void handleResponse(const KXResponseModelPtr& response) override;
};
