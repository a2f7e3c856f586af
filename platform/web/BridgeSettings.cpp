/*
 * Reads the bridge settings file into a map from service names to plugin classes and a list of
 * host patterns. The first wrongly typed part refuses the whole file, and nothing parsed before it
 * is kept. Both load and parse return empty settings on failure, never partial ones. Each failure
 * is reported with one console line naming the origin.
 */
#include "platform/web/BridgeSettings.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/foundation/RegularFile.h"
#include "platform/web/BridgeWhitelist.h"

namespace platform::web {
std::string BridgeSettings::pluginClassOfService(std::string_view service) const {
    // The page's service name is lowered the same way as the keys were at parse time, so "Device"
    // and "device" find the same entry.
    auto it = plugins.find(asciiLowerCase(service));
    return it == plugins.end() ? std::string() : it->second;
}

BridgeSettings BridgeSettings::load(const std::filesystem::path& file) {
    std::string text;
    platform::FileProblem problem;
    // readWholeFile fills in problem on failure; its missing flag separates an absent file from
    // one that cannot be read.
    if (!platform::readWholeFile(file, platform::FileKind::description, text, problem)) {
        // A bundle without the file has no plugins; one whose file cannot be read is told.
        if (!problem.missing) platform::Console::logf("bridge settings %s", problem.about(file).c_str());
        return {};
    }
    return parse(text, file.string());
}

BridgeSettings BridgeSettings::parse(std::string_view text, std::string_view origin) {
    // Parses without exceptions: bad JSON yields a discarded value, which is checked below.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    const auto refuse = [&](const char* problem) {
        // origin is a string_view and may lack a terminating null, so it is printed with an
        // explicit length.
        platform::Console::logf("bridge settings %.*s: %s", static_cast<int>(origin.size()), origin.data(), problem);
        return BridgeSettings{};
    };
    if (root.is_discarded()) return refuse("not JSON");
    if (!root.is_object()) return refuse("not a JSON object");
    BridgeSettings settings;
    // Both keys are optional; an absent key leaves its part of the settings empty.
    if (auto plugins = root.find("Plugins"); plugins != root.end()) {
        if (!plugins->is_object()) return refuse("\"Plugins\" is not an object");
        for (const auto& [service, cls] : plugins->items()) {
            if (!cls.is_string()) return refuse("a plugin class is not text");
            // Service names that differ only in case collapse to one key, and the one iterated
            // last wins.
            settings.plugins[asciiLowerCase(service)] = cls.get<std::string>();
        }
    }
    if (auto hosts = root.find("ExternalHosts"); hosts != root.end()) {
        if (!hosts->is_array()) return refuse("\"ExternalHosts\" is not a list");
        for (const auto& host : *hosts) {
            if (!host.is_string()) return refuse("a host pattern is not text");
            settings.externalHosts.push_back(host.get<std::string>());
        }
    }
    return settings;
}

}  // namespace platform::web
