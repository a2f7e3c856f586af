// The SDK's settings ("sdk.*" in the settings file): cipher keys and constants, hosts,
// signing keys. Nothing secret is built in: without its setting a feature fails cleanly,
// and the missing setting is reported on the console once per key (by name, never a value).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sdk {

// The text of a setting; nullopt, reported once, when it is missing or not text.
std::optional<std::string> requiredSetting(std::string_view key);
// Any JSON value of a setting; nullopt, reported once, when it is missing.
std::optional<nlohmann::json> requiredJsonSetting(std::string_view key);
// Reports once that a setting is missing or unusable; why says how.
void reportUnusableSetting(std::string_view key, std::string_view why);

// Forgets which settings were reported (test support).
void resetSettingReportsForTesting();

}  // namespace sdk
