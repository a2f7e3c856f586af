// Reading the UI package's small JSON configuration files: the installed or bundled file, and
// the text of a key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace KXConfigFile {

// The file's text, "" when it cannot be read.
std::string readText(const std::filesystem::path& path);
// The installed file's text when there is one, else the bundle's resource of that name.
std::string readInstalledOrBundled(const std::optional<std::filesystem::path>& installed, const std::string& name);
// The parsed text when it is a JSON list (wantList) or dictionary; else nullopt, with a console
// line when the text was not empty.
std::optional<nlohmann::json> parse(const std::string& text, const std::string& name, bool wantList);
// The value of a text key, "" when absent or not text.
std::string textOf(const nlohmann::json& dict, const char* key);

}  // namespace KXConfigFile
