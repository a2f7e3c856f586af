// KXBase64: raw bytes carried as text, in the standard alphabet (A-Z, a-z, 0-9, "+", "/").
//
// Decoding is lenient: every byte outside the alphabet ("=", CR, LF, blanks, anything not
// ASCII) is skipped; characters count in groups of four giving three bytes, and a last group
// of three or two characters gives two or one byte (one character gives nothing).
// Encoding pads with "=" and, with line breaks, puts CR LF after every 64 characters
// whenever more follow, so the text never ends with a break.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Bytes.h"

class KXBase64 {
  public:
    static platform::Bytes dataFromBase64String(std::string_view text);
    // With line breaks, as the SDK always encodes.
    static std::string base64EnecodeStringFromData(const platform::Bytes& data);
};
