// KXUserDefaultUtil: the SDK's access to the application's standard user defaults. Every
// write reaches the file at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class KXUserDefaultUtil {
  public:
    static bool isObjectExistForKey(std::string_view key);
    static std::optional<nlohmann::json> objectForKey(std::string_view key);
    // False when absent.
    static bool boolForKey(std::string_view key);
    // 0 when absent.
    static int32_t intForKey(std::string_view key);
    // A stored text that is not UTF-8 (left by an older build) is read as absent and said in
    // one line once per key per run; it stays stored until the key is written.
    static std::optional<std::string> stringForKey(std::string_view key);

    static void setObject(nlohmann::json value, std::string_view key);
    static void setBool(bool value, std::string_view key);
    static void setInt(int32_t value, std::string_view key);
    static void removeObjectForKey(std::string_view key);

    // Forgets which keys were said to hold text that is not UTF-8 (test support).
    static void resetReportsForTesting();
};
