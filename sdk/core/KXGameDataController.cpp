/*
 * Sends the game's category and content to the account host as one gameData request.
 */
#include "sdk/core/KXGameDataController.h"

#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"

void KXGameDataController::submitGameDataWithType(const std::string& category, const nlohmann::json& content) {
    const std::string sid = KXSharedInstance::sharedIns().sid();
    // An empty category, a null content or no session sends nothing and gives the caller no sign
    // of it.
    if (sid.empty() || category.empty() || content.is_null()) return;
    postData({{"sid", sid}, {"gameData", {{"category", category}, {"content", content}}}}, "kxid.game.gameData",
             KXUrlUtil::kxidUrlStr());
}
