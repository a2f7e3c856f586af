// KXGameInfo: the "game" object of every request envelope: {"cpId", "gameId", "channelId"
// (the packaged channel id, text), "serverId"}.
#pragma once

#include <nlohmann/json.hpp>

class KXGameInfo {
  public:
    static nlohmann::json params();
};
