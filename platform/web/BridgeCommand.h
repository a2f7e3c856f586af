// One command a page sent to native code through the bridge.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace platform::web {

struct BridgeCommand {
    std::string callbackId;
    // The plugin class the page's service name maps to ("" when the service is unknown).
    std::string className;
    // The action, without the colon of its operation name ("getSdkInfo").
    std::string methodName;
    // The page's arguments: an array, or null when the page sent none.
    nlohmann::json arguments;

    // The first argument when it is a dictionary (the shape every action with arguments takes),
    // else null.
    const nlohmann::json* argumentDictionary() const {
        if (arguments.is_array() && !arguments.empty() && arguments.front().is_object()) return &arguments.front();
        return nullptr;
    }
};

}  // namespace platform::web
