/*
 * Converts any JSON value to a 64-bit integer. Each type is handled in its own branch, and results
 * beyond the range are clamped instead of wrapping; intValue then narrows the result to 32 bits.
 * Text is parsed digit by digit by textValue, which stops at the first non-digit.
 */
#include "sdk/core/KXJsonValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kxjson {

namespace {

// NaN becomes 0. 9.2233720368547758e18 is 2^63, the first double beyond int64 max, so anything at
// or past it on either side is clamped before the cast.
int64_t clampDouble(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (number <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(number);
}

int64_t textValue(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Accumulated as a negative number, whose range is the larger one.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    bool overflow = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // This tests whether value * 10 - digit would fall below kMin, before the multiplication
        // is done.
        if (value < (kMin + digit) / 10) {
            overflow = true;
            break;
        }
        value = value * 10 - digit;
    }
    if (overflow) return negative ? kMin : std::numeric_limits<int64_t>::max();
    if (negative) return value;
    // Positive text one past int64 max, "9223372036854775808", accumulates to exactly kMin and is
    // clamped to max. "-9223372036854775808" returns kMin as it is, and "123" builds -123 and
    // returns 123.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

}  // namespace

int64_t integerValue(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_unsigned())
        return static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), std::numeric_limits<int64_t>::max()));
    if (value.is_number_float()) return clampDouble(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) return textValue(value.get_ref<const std::string&>());
    return 0;
}

int32_t intValue(const nlohmann::json& value) {
    // Narrows with clamping: 5000000000 gives 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(integerValue(value), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int64_t integerAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return 0;
    const auto it = object.find(key);
    return it == object.end() ? 0 : integerValue(*it);
}

}  // namespace kxjson
