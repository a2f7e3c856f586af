// The integer value of a JSON value read the way server numbers are read everywhere in the
// SDK: numbers (fractions cut off), booleans as 0/1, and numeric text (leading blanks, a sign,
// then digits up to the first other character; "" or "abc" is 0). Values beyond the type's
// range are clamped; anything else is 0.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace kxjson {

int64_t integerValue(const nlohmann::json& value);
int32_t intValue(const nlohmann::json& value);
// The member's integer value; 0 when the value is no object or lacks the key.
int64_t integerAt(const nlohmann::json& object, const char* key);

}  // namespace kxjson
