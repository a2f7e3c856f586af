/*
 * Reads a member of a JSON object as text or as an integer, allowing for ids that arrive either as
 * numbers or as strings.
 */
#include "sdk/core/KXJsonText.h"

#include <cstdlib>

namespace kxjson {

std::string text(const nlohmann::json& dictionary, const char* key) {
    if (!dictionary.is_object()) return {};
    const auto it = dictionary.find(key);
    if (it == dictionary.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
    return {};
}

int64_t integer(const nlohmann::json& dictionary, const char* key, int64_t absent) {
    if (!dictionary.is_object()) return absent;
    const auto it = dictionary.find(key);
    if (it == dictionary.end()) return absent;
    // A float is cut to an integer here: 1.9 gives 1.
    if (it->is_number()) return it->get<int64_t>();
    if (it->is_string()) {
        const std::string& value = it->get_ref<const std::string&>();
        char* end = nullptr;
        // Parses only the leading number, after any blanks and a sign: "12abc" gives 12, while
        // "abc" consumes nothing and returns absent.
        const long long parsed = std::strtoll(value.c_str(), &end, 10);
        if (end != value.c_str()) return parsed;
    }
    return absent;
}

}  // namespace kxjson
