// Base64 encoding in the standard alphabet (A-Z, a-z, 0-9, "+", "/") with "=" padding,
// optionally broken into lines of 64 characters by CR LF (never after the last line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr size_t kBase64LineLength = 64;

std::string base64Encode(const uint8_t* bytes, size_t length, bool lineBreaks = false);

}  // namespace platform
