// The bridge's settings file, "bridge-settings.json" in the bundle:
//   {"Plugins": {"<service name>": "<plugin class>", ...}, "ExternalHosts": ["<host pattern>", ...]}
// Service names are kept in lower case, as pages' service names are compared. A missing file
// gives empty settings; a file that does not read (bad JSON, wrong kinds) gives empty settings
// and one console line naming the file and the problem.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

struct BridgeSettings {
    static constexpr const char* kFileName = "bridge-settings.json";

    std::map<std::string, std::string> plugins;  // lower-case service name -> plugin class
    std::vector<std::string> externalHosts;

    // The plugin class for a page's service name, "" when none.
    std::string pluginClassOfService(std::string_view service) const;

    static BridgeSettings load(const std::filesystem::path& file);
    // Parses the file's text; `origin` names it in the console line.
    static BridgeSettings parse(std::string_view text, std::string_view origin);
};

}  // namespace platform::web
