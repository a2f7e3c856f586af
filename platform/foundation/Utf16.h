// UTF-16 helpers for script strings.
//
// Script strings count UTF-16 code units (indexes, lengths), as the platform's
// strings did; UTF-8 is used at file, network and library boundaries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Strict UTF-8 to UTF-16: overlong forms, surrogates encoded in UTF-8, code points
// above U+10FFFF and truncated sequences are refused (nullopt).
std::optional<std::u16string> utf16FromUtf8(std::string_view utf8);

// Lenient UTF-8 to UTF-16: each invalid byte becomes U+FFFD. For text that must
// always produce something (diagnostics, file names).
std::u16string utf16FromUtf8Lossy(std::string_view utf8);

// Whether the bytes are strict UTF-8, by the rules of utf16FromUtf8.
bool isUtf8(std::string_view bytes);

// The code point starting at utf16[i] (i < utf16.size()), a surrogate pair joined, and how
// many units it takes (1 or 2). A lone surrogate comes back as itself; callers that need a
// valid character replace it. Inline: text measuring calls it per character.
inline char32_t codePointAt(std::u16string_view utf16, size_t i, size_t& units) {
    const char16_t unit = utf16[i];
    units = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
        const char16_t low = utf16[i + 1];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            units = 2;
            return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return unit;
}

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD (EF BF BD).
std::string utf8FromUtf16(std::u16string_view utf16);

// Byte count of utf8FromUtf16(utf16) without building it.
size_t utf8Length(std::u16string_view utf16);

// The number of leading code units of utf16 whose UTF-8 form fits in maxBytes,
// never splitting a surrogate pair.
size_t utf16PrefixFittingUtf8(std::u16string_view utf16, size_t maxBytes);

// Java's "modified UTF-8" of class files: U+0000 as C0 80, supplementary characters
// as two encoded surrogates. Standard 4-byte forms are accepted too. nullopt when malformed.
std::optional<std::u16string> utf16FromModifiedUtf8(std::string_view bytes);

// ASCII-only helpers, for literals in code.
std::u16string u16(std::string_view ascii);

}  // namespace platform
