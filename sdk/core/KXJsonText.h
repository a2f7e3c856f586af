// Reading reply values the way the SDK's controllers read them: ids arrive as numbers or text.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace kxjson {

// The value under the key as text: a string as it is, an integer in decimal; "" otherwise.
std::string text(const nlohmann::json& dictionary, const char* key);
// The value under the key as an integer (a number, or text holding one); `absent` otherwise.
int64_t integer(const nlohmann::json& dictionary, const char* key, int64_t absent);

}  // namespace kxjson
