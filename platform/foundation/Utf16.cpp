/*
 * Converts text between UTF-8 and the UTF-16 that script strings use. Strict decoding, validation
 * and lossy decoding all rest on decodeOne, which checks one sequence for overlong forms,
 * surrogates, range and truncation. decodeUtf8 drives it, and a callback decides at each invalid
 * byte whether to stop or to write U+FFFD. The UTF-16 to UTF-8 side walks code points through
 * scalarAt, so encoding, byte counting and prefix fitting all treat a lone surrogate as the three
 * bytes of U+FFFD. Modified UTF-8 has its own decoder that accepts encoded surrogates and C0 80.
 */
#include "platform/foundation/Utf16.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // Example: U+1F600 minus 0x10000 is 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and
        // the low unit is 0xDC00 + 0x200 = 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes one strict UTF-8 sequence at text[i]; returns its length, or 0 when invalid.
size_t decodeOne(std::string_view text, size_t i, uint32_t& cp) {
    // Callers keep i below text.size(), so byte(0) is in range; the later bytes are read only
    // after the length check below.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
    const size_t left = text.size() - i;
    const uint8_t b0 = byte(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t length;
    uint32_t minimum;
    if ((b0 & 0xE0) == 0xC0) {
        // The lead byte's payload bits start cp, and minimum is the smallest code point that needs
        // this length, so anything below it is an overlong form. C0 80 decodes to 0, which is
        // below 0x80 and refused, so modified UTF-8 handles it on its own path.
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        // Continuation bytes (80 to BF) and F8 to FF cannot start a sequence.
        return 0;
    }
    if (left < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if (!isContinuation(byte(k))) return 0;
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    // The range checks run after every continuation byte is joined: F4 90 80 80 gives 0x110000 and
    // ED A0 80 gives 0xD800, and both are refused.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The code point starting at utf16[i] and how many units it takes; lone surrogates
// come back as U+FFFD.
char32_t scalarAt(std::u16string_view utf16, size_t i, size_t& units) {
    const char32_t cp = codePointAt(utf16, i, units);
    return cp >= 0xD800 && cp <= 0xDFFF ? kReplacement : cp;
}

// These thresholds match appendUtf8's branches, so utf8Length and utf16PrefixFittingUtf8 count
// exactly the bytes that utf8FromUtf16 writes.
size_t utf8Size(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Decodes strict UTF-8; at each invalid byte onInvalid(out) decides whether to go on
// (after skipping that byte) or stop.
template <typename OnInvalid>
std::u16string decodeUtf8(std::string_view utf8, OnInvalid onInvalid) {
    std::u16string out;
    // Each input byte yields at most one UTF-16 unit: a 4-byte sequence gives two units and an
    // invalid byte gives one U+FFFD. So the input size is an upper bound.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp;
        const size_t length = decodeOne(utf8, i, cp);
        if (length == 0) {
            if (!onInvalid(out)) break;
            // Only the first byte of an invalid sequence is skipped, and the next byte is tried as
            // a new start. In lossy mode E2 82 41 gives U+FFFD, U+FFFD, 'A'.
            ++i;
            continue;
        }
        appendCodePoint(out, cp);
        i += length;
    }
    return out;
}

}  // namespace

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8) {
    bool valid = true;
    // The callback stops at the first invalid byte and clears valid, so the partial string built
    // so far is dropped.
    std::u16string out = decodeUtf8(utf8, [&](std::u16string&) { valid = false; return false; });
    if (!valid) return std::nullopt;
    return out;
}

bool isUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        uint32_t cp;
        const size_t length = decodeOne(bytes, i, cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::u16string utf16FromUtf8Lossy(std::string_view utf8) {
    return decodeUtf8(utf8, [](std::u16string& out) {
        out.push_back(kReplacement);
        return true;
    });
}

std::string utf8FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) {
        size_t units;
        // scalarAt moves i past both units of a pair and one unit otherwise, so the loop always
        // advances.
        appendUtf8(out, scalarAt(utf16, i, units));
        i += units;
    }
    return out;
}

size_t utf8Length(std::u16string_view utf16) {
    size_t total = 0;
    for (size_t i = 0; i < utf16.size();) {
        size_t units;
        total += utf8Size(scalarAt(utf16, i, units));
        i += units;
    }
    return total;
}

size_t utf16PrefixFittingUtf8(std::u16string_view utf16, size_t maxBytes) {
    size_t total = 0;
    size_t i = 0;
    while (i < utf16.size()) {
        size_t units;
        const size_t size = utf8Size(scalarAt(utf16, i, units));
        // The loop stops at the first code point that would overflow, so a pair is taken whole or
        // not at all. For u"aé😀" with maxBytes 4, 'a' costs 1 and 'é' 2, giving 3; the emoji needs
        // 4 more, so the result is 2 units.
        if (total + size > maxBytes) break;
        total += size;
        i += units;
    }
    return i;
}

std::optional<std::u16string> utf16FromModifiedUtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b0 = static_cast<uint8_t>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // No minimum is checked here, so C0 80 gives U+0000 as modified UTF-8 stores it; other
        // overlong 2-byte forms pass too.
        if ((b0 & 0xE0) == 0xC0) {
            // i + 1 >= size means the continuation byte is missing.
            if (i + 1 >= bytes.size() || !isContinuation(static_cast<uint8_t>(bytes[i + 1]))) return std::nullopt;
            out.push_back(static_cast<char16_t>(((b0 & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
            i += 2;
            continue;
        }
        if ((b0 & 0xF0) == 0xE0) {
            if (i + 2 >= bytes.size() || !isContinuation(static_cast<uint8_t>(bytes[i + 1])) ||
                !isContinuation(static_cast<uint8_t>(bytes[i + 2])))
                return std::nullopt;
            // Surrogates are allowed here: that is how supplementary characters are stored.
            out.push_back(static_cast<char16_t>(((b0 & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                                (bytes[i + 2] & 0x3F)));
            i += 3;
            continue;
        }
        uint32_t cp;
        const size_t length = decodeOne(bytes, i, cp);
        // Only lead bytes 80 to BF and F0 to FF reach this point, so decodeOne returns either 4 or
        // 0.
        if (length != 4) return std::nullopt;
        appendCodePoint(out, cp);
        i += length;
    }
    return out;
}

std::u16string u16(std::string_view ascii) {
    std::u16string out;
    out.reserve(ascii.size());
    // Each char is widened through unsigned char, so a byte such as 0xE9 becomes U+00E9 and is not
    // sign-extended.
    for (char c : ascii) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace platform
