// KXGameDataController: submits the game's extended data ("kxid.game.gameData") to the
// account host. No notification and no reply handling. Made with std::make_shared.
#pragma once

#include <string>

#include "sdk/core/KXBaseRequestController.h"

class KXGameDataController : public KXBaseRequestController {
  public:
    // Sends {"sid", "gameData": {"category", "content"}} only when there is a session, the
    // category is not empty and the content is present (not null).
    void submitGameDataWithType(const std::string& category, const nlohmann::json& content);
    void handleResponse(const KXResponseModelPtr&) override {}
};
