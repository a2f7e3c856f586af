/*
 * Turns bytes into percent escapes and back. percentEncode keeps only the unreserved ASCII set and
 * writes every other byte as "%" followed by two upper-case hex digits. percentDecode reads "%XX"
 * in either case; the caller chooses whether a "%" without two hex digits after it ends the
 * decoding or is copied through.
 */
#include "platform/net/PercentEncoding.h"

namespace platform {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // As unsigned, a byte above 0x7F shifts to a nibble of 8..F; a negative char would not.
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // A space (0x20) gives "%20", and "+" (0x2B) gives "%2B".
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text, BadEscape bad) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Two more characters must follow. For "%2B" at i = 0 of a three-character text, 2 < 3
        // holds. A trailing "%4" gives -1 and falls through.
        const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (text[i] == '%' && bad == BadEscape::fail) {
            return std::nullopt;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace platform
