/*
 * Reads required settings from the current settings. requiredJsonSetting rejects a missing or null
 * value, and requiredSetting also rejects any value that is not text. Every rejection goes through
 * reportUnusableSetting, which logs at most once per key per run by means of a process-wide
 * OncePerKey.
 */
#include "sdk/core/SdkSettings.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "sdk/core/OncePerKey.h"

namespace sdk {
namespace {

OncePerKey& reports() {
    static OncePerKey* holder = new OncePerKey;  // used until the process ends
    return *holder;
}

}  // namespace

void reportUnusableSetting(std::string_view key, std::string_view why) {
    // Reports are keyed by the setting alone, so a key already reported as missing is not reported
    // again when it later turns out not to be text.
    if (!reports().first(key)) return;
    // %.*s prints views, which need not end in a zero byte.
    platform::Console::logf("SDK: setting \"%.*s\" %.*s", static_cast<int>(key.size()), key.data(),
                            static_cast<int>(why.size()), why.data());
}

std::optional<nlohmann::json> requiredJsonSetting(std::string_view key) {
    const nlohmann::json* value = platform::Settings::current()->find(key);
    // A JSON null counts as missing.
    if (value == nullptr || value->is_null()) {
        reportUnusableSetting(key, "is missing");
        return std::nullopt;
    }
    return *value;
}

std::optional<std::string> requiredSetting(std::string_view key) {
    std::optional<nlohmann::json> value = requiredJsonSetting(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) {
        reportUnusableSetting(key, "is not text");
        return std::nullopt;
    }
    return value->get<std::string>();
}

void resetSettingReportsForTesting() {
    reports().forget();
}

}  // namespace sdk
