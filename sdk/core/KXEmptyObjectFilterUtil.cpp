/*
 * Copies JSON data while dropping nulls and empty strings at every depth. emptyObjectFilter picks
 * the case, and dictionaryFilter and arrayFilter call back into it for each element. Containers
 * are never dropped, even when empty: {"a":"","b":[null,1],"c":{"d":null}} becomes
 * {"b":[1],"c":{}}.
 */
#include "sdk/core/KXEmptyObjectFilterUtil.h"

std::optional<nlohmann::json> KXEmptyObjectFilterUtil::emptyObjectFilter(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string() && value.get_ref<const std::string&>().empty()) return std::nullopt;
    if (value.is_object()) return dictionaryFilter(value);
    if (value.is_array()) return arrayFilter(value);
    return value;
}

std::optional<nlohmann::json> KXEmptyObjectFilterUtil::dictionaryFilter(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) return std::nullopt;
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, element] : dictionary.items()) {
        // A key whose value filters to nothing is left out of the result, not stored as null.
        if (std::optional<nlohmann::json> kept = emptyObjectFilter(element)) out[key] = std::move(*kept);
    }
    return out;
}

std::optional<nlohmann::json> KXEmptyObjectFilterUtil::arrayFilter(const nlohmann::json& array) {
    if (!array.is_array()) return std::nullopt;
    nlohmann::json out = nlohmann::json::array();
    for (const auto& element : array) {
        if (std::optional<nlohmann::json> kept = emptyObjectFilter(element)) out.push_back(std::move(*kept));
    }
    return out;
}

void KXEmptyObjectFilterUtil::setObject(const nlohmann::json* value, const std::string& key,
                                        nlohmann::json& dictionary) {
    if (value == nullptr || key.empty() || !dictionary.is_object()) return;
    // When the value filters to nothing, an existing entry under the key is kept, not erased.
    if (std::optional<nlohmann::json> kept = emptyObjectFilter(*value)) dictionary[key] = std::move(*kept);
}
