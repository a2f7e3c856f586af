// Percent-encoding of values put into query strings and form bodies: every byte
// except the unreserved characters (letters, digits, "-", ".", "_", "~") becomes
// "%XX", so that a "+", "&", "=" or "#" inside a value arrives as itself.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string percentEncode(std::string_view text);

}  // namespace platform
