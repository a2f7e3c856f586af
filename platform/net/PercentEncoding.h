// Percent-encoding of values put into query strings and form bodies: every byte
// except the unreserved characters (letters, digits, "-", ".", "_", "~") becomes
// "%XX", so that a "+", "&", "=" or "#" inside a value arrives as itself. And its
// decoding: "%XX" (either case) becomes its byte, everything else stays as it is ("+" too).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string percentEncode(std::string_view text);

// What decoding does with a "%" that two hexadecimal digits do not follow.
enum class BadEscape {
    fail,  // the whole decoding fails
    keep,  // the "%" stays as it is, with what follows it
};

// The bytes the text's escapes stand for; null when an escape is bad and `bad` is fail.
std::optional<std::string> percentDecode(std::string_view text, BadEscape bad = BadEscape::fail);

}  // namespace platform
