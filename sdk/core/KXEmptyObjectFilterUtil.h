// KXEmptyObjectFilterUtil: removes empty values (the JSON null and empty strings) from
// JSON-like data, at any depth. Emptied containers stay as empty containers; nullopt is
// "nothing".
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class KXEmptyObjectFilterUtil {
  public:
    // Nothing for null and for an empty string; arrays and dictionaries filtered; any other
    // value unchanged.
    static std::optional<nlohmann::json> emptyObjectFilter(const nlohmann::json& value);
    // A new dictionary of the keys whose values filter to something; nothing for a non-dictionary.
    static std::optional<nlohmann::json> dictionaryFilter(const nlohmann::json& dictionary);
    // A new array of the elements that filter to something, in order; nothing for a non-array.
    static std::optional<nlohmann::json> arrayFilter(const nlohmann::json& array);
    // Stores the filtered value under a non-empty key when it is something; otherwise leaves
    // the dictionary alone.
    static void setObject(const nlohmann::json* value, const std::string& key, nlohmann::json& dictionary);
};
