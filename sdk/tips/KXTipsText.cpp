/*
 * Works on code points rather than bytes: the content is decoded from UTF-8, scanned for the first
 * #word# pair, and re-encoded without any "#".
 */
#include "sdk/tips/KXTipsText.h"

#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// Each ill-formed byte sequence becomes one U+FFFD, so indices stay in step with what substring
// decodes.
std::vector<UChar32> codePoints(std::string_view text) {
    std::vector<UChar32> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        points.push_back(c < 0 ? 0xFFFD : c);
    }
    return points;
}

// The word characters of the pattern language: letters, marks, decimal digits, connectors
// and the two joiners.
bool isWordCharacter(UChar32 c) {
    if (c == 0x200C || c == 0x200D) return true;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    switch (u_charType(c)) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_CONNECTOR_PUNCTUATION:
            return true;
        default:
            return false;
    }
}

void append(std::string& out, UChar32 c) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH, c, error);
    // A code point that U8_APPEND cannot encode is dropped.
    if (!error) out.append(buffer, static_cast<size_t>(length));
}

}  // namespace

KXTipsText KXTipsText::fromContent(std::string_view content) {
    const std::vector<UChar32> points = codePoints(content);
    KXTipsText result;
    size_t marksBefore = 0;
    // Stops after the first highlight, and every "#" seen before it, paired or not, shifts its
    // start. Example: "#x y#z#" fails at the space; the second "#" then opens "z", giving start 4
    // - 1 = 3 and length 1 in "x yz".
    for (size_t i = 0; i < points.size() && !result.highlight; ++i) {
        if (points[i] != '#') continue;
        size_t end = i + 1;
        while (end < points.size() && isWordCharacter(points[end]))
            ++end;
        // An empty pair "##", or a word with no closing mark, gives no highlight.
        if (end > i + 1 && end < points.size() && points[end] == '#')
            result.highlight = Range{i - marksBefore, end - i - 1};
        ++marksBefore;
    }
    for (UChar32 c : points)
        if (c != '#') append(result.text, c);
    return result;
}

std::string KXTipsText::substring(std::string_view text, size_t start, size_t length) {
    const std::vector<UChar32> points = codePoints(text);
    std::string out;
    for (size_t i = start; i < points.size() && i - start < length; ++i)
        append(out, points[i]);
    return out;
}
