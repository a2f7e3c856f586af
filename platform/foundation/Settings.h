// The settings: one JSON file for what the runtime must not build in or leaves to the
// installation: server hosts, cipher and signing keys, time-outs, the device profile,
// font paths and the like.
//
// Values are read by dotted key: "sdk.server.release" is {"sdk": {"server": {"release": ...}}}.
// Every getter takes the default to use when the key is missing or holds a value of
// another kind. A file that cannot be read or parsed is reported on the console (by
// path and position only) and every setting then takes its default. Settings hold
// secrets, so no value is ever written to the console.
//
// The process-wide current settings are read on first use from the file that the
// environment variable STAGE_SETTINGS names (none: all defaults); tests replace them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class Settings {
  public:
    static constexpr const char* kPathVariable = "STAGE_SETTINGS";

    // No settings: every getter gives its default.
    Settings() = default;
    // Settings from a parsed document; anything but a JSON object counts as empty.
    explicit Settings(nlohmann::json root);

    // Reads the file; on failure reports it and gives empty settings.
    static std::shared_ptr<const Settings> loadFile(const std::filesystem::path& path);
    // Reads the file; on failure null, with why (by path and position, never content) in problem.
    static std::shared_ptr<const Settings> read(const std::filesystem::path& path, std::string& problem);
    // Parses JSON text; origin names it in a report.
    static std::shared_ptr<const Settings> parse(std::string_view text, std::string_view origin);
    static std::shared_ptr<const Settings> parse(std::string_view text, std::string_view origin,
                                                 std::string& problem);
    // The file named by STAGE_SETTINGS, or empty settings when the variable is unset.
    static std::shared_ptr<const Settings> loadFromEnvironment();

    static std::shared_ptr<const Settings> current();
    // Replaces the current settings; null restores empty settings.
    static void setCurrent(std::shared_ptr<const Settings> settings);

    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The value at a dotted key, or null when a step of the path is missing.
    const nlohmann::json* find(std::string_view key) const;

    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    bool getBool(std::string_view key, bool fallback = false) const;
    // Whole numbers only (a double with no fraction counts); others give the fallback.
    int64_t getInt(std::string_view key, int64_t fallback = 0) const;
    double getDouble(std::string_view key, double fallback = 0.0) const;
    // An array of strings; anything else gives the fallback.
    std::vector<std::string> getStringList(std::string_view key,
                                           std::vector<std::string> fallback = {}) const;
    // Any JSON value (object, array, ...), or the fallback.
    nlohmann::json getJson(std::string_view key, nlohmann::json fallback = nullptr) const;

    const nlohmann::json& root() const { return root_; }

  private:
    nlohmann::json root_ = nlohmann::json::object();
};

// Makes settings current for a scope and restores the earlier ones at its end (tests).
class ScopedSettings {
  public:
    explicit ScopedSettings(std::shared_ptr<const Settings> settings);
    explicit ScopedSettings(nlohmann::json root);
    ~ScopedSettings();
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

  private:
    std::shared_ptr<const Settings> previous_;
};

}  // namespace platform
