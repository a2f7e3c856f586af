/*
 * Builds the game object from the default SDK's four ids, read fresh on each call.
 */
#include "sdk/core/KXGameInfo.h"

#include "sdk/core/VIDuvuVez.h"

nlohmann::json KXGameInfo::params() {
    const VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    return {{"cpId", sdk.cpId()},
            {"gameId", sdk.gameId()},
            {"channelId", sdk.channelId()},
            {"serverId", sdk.serverId()}};
}
