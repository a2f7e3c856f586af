/*
 * Breaks UTF-16 text into lines and fits them to a box. breakLines walks the text by code points:
 * a newline starts a line, spaces wait as pending no-break spaces, and each word or wide character
 * goes to place, which breaks before it when it would pass the width. wrapText converts the UTF-8,
 * breaks it with the rounded font and keeps as many lines as the height allows.
 */
#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/Utf16.h"
#include "platform/gfx/PlatformFont.h"

namespace platform::ui {
namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';

// Wide characters break anywhere, as the platform wraps Chinese text.
bool isWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

}  // namespace

std::vector<TextLine> breakLines(std::u16string_view text, const PlatformFont& font, double maxWidth) {
    maxWidth = std::max(1.0, maxWidth);
    // There is always at least one line, so empty text gives one empty line and place can always
    // use lines.back().
    std::vector<TextLine> lines(1);
    std::u16string pendingSpaces;
    double pendingWidth = 0;
    auto newLine = [&](std::size_t at) {
        lines.emplace_back();
        lines.back().start = lines.back().end = at;
        pendingSpaces.clear();
        pendingWidth = 0;
    };
    // Places one unbreakable piece (a character of a too-long word, a wide character or a
    // word) found at [from, to) of the text.
    auto place = [&](std::size_t from, std::size_t to, double width) {
        // Only a line that already holds something breaks, so an oversized piece still gets a line
        // to itself. The pending spaces are then dropped, so spaces at a break show on neither
        // line. Example with advances of 10 and width 50: in "ab cd", 20 + 10 + 20 = 50 is not
        // over 50, so both words share a line.
        if (lines.back().end > lines.back().start && lines.back().width + pendingWidth + width > maxWidth)
            newLine(from);
        TextLine& line = lines.back();
        // On an empty line the piece sets the start and pending spaces are skipped, so spaces at
        // the start of a line are not shown.
        if (line.end == line.start) {
            line.start = from;
        } else {
            line.text += pendingSpaces;
            line.width += pendingWidth;
        }
        pendingSpaces.clear();
        pendingWidth = 0;
        line.text += text.substr(from, to - from);
        line.width += width;
        line.end = to;
    };

    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 0;
        const char32_t c = codePointAt(text, i, length);
        if (c == u'\n') {
            newLine(i + 1);
            i += 1;
        } else if (c == u' ') {
            // Held back until the next piece on the same line, so spaces at the very end of the
            // text are never added.
            pendingSpaces += kNoBreakSpace;
            pendingWidth += font.advance(c);
            i += 1;
        } else if (isWide(c)) {
            place(i, i + length, font.advance(c));
            i += length;
        } else {
            // A word: up to the next space, break or wide character.
            std::size_t end = i;
            double width = 0;
            std::vector<std::pair<std::size_t, double>> characters;  // start and advance of each
            while (end < text.size()) {
                std::size_t l = 0;
                const char32_t w = codePointAt(text, end, l);
                if (w == u' ' || w == u'\n' || isWide(w)) break;
                characters.emplace_back(end, font.advance(w));
                width += characters.back().second;
                end += l;
            }
            // A word that fits the width moves whole to a new line when needed. Only a word wider
            // than the whole width is split, one code point per piece.
            if (width <= maxWidth) {
                place(i, end, width);
            } else {
                for (std::size_t n = 0; n < characters.size(); ++n)
                    place(characters[n].first, n + 1 < characters.size() ? characters[n + 1].first : end,
                          characters[n].second);
            }
            i = end;
        }
    }
    return lines;
}

WrappedText wrapText(std::string_view utf8, double fontSize, Size constraint, bool bold) {
    WrappedText result;
    const auto font = PlatformFont::withSize(static_cast<int>(std::lround(fontSize)),
                                             bold ? PlatformFont::Weight::bold : PlatformFont::Weight::regular);
    const std::u16string text = utf16FromUtf8Lossy(utf8);
    if (!font || text.empty()) return result;
    const std::vector<TextLine> lines = breakLines(text, *font, constraint.width);

    const double lineHeight = fontSize + 2;
    // Example: font size 14 gives 16-point lines, so a height of 40 fits floor(2.5) = 2 lines and
    // a height of 10 still shows 1.
    const size_t fitting =
        std::max<size_t>(1, static_cast<size_t>(std::floor(constraint.height / lineHeight)));
    const size_t shown = std::min(lines.size(), fitting);
    std::u16string joined;
    double widest = 0;
    for (size_t n = 0; n < shown; ++n) {
        if (n > 0) joined += u'\n';
        joined += lines[n].text;
        widest = std::max(widest, lines[n].width);
    }
    result.text = utf8FromUtf16(joined);
    // Two shown lines at size 14 measure 32 high; the width is the widest line rounded up.
    result.size = {std::ceil(widest), static_cast<double>(shown) * lineHeight};
    return result;
}

}  // namespace platform::ui
