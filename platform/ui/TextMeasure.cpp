#include "platform/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "classes/engine/graphics/PlatformFont.h"
#include "platform/foundation/Utf16.h"

namespace platform::ui {
namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';

// Wide characters break anywhere, as the platform wraps Chinese text.
bool isWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

struct Line {
    std::u16string text;
    double width = 0;
};

}  // namespace

WrappedText wrapText(std::string_view utf8, double fontSize, Size constraint, bool bold) {
    WrappedText result;
    const auto font = PlatformFont::withSize(static_cast<int>(std::lround(fontSize)),
                                             bold ? PlatformFont::Weight::bold : PlatformFont::Weight::regular);
    const std::u16string text = utf16FromUtf8Lossy(utf8);
    if (!font || text.empty()) return result;
    const double maxWidth = std::max(1.0, constraint.width);

    std::vector<Line> lines(1);
    std::u16string pendingSpaces;
    double pendingWidth = 0;
    auto newLine = [&] {
        lines.emplace_back();
        pendingSpaces.clear();
        pendingWidth = 0;
    };
    // Places one unbreakable piece (a character of a too-long word, a wide character or a word).
    auto place = [&](std::u16string_view piece, double width) {
        Line* line = &lines.back();
        if (!line->text.empty() && line->width + pendingWidth + width > maxWidth) {
            newLine();
            line = &lines.back();
        }
        if (!line->text.empty()) {
            line->text += pendingSpaces;
            line->width += pendingWidth;
        }
        pendingSpaces.clear();
        pendingWidth = 0;
        line->text += piece;
        line->width += width;
    };

    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char32_t c = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()
                               ? 0x10000 + ((text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00)
                               : text[i];
        const size_t length = c >= 0x10000 ? 2 : 1;
        if (c == u'\n') {
            newLine();
            i += 1;
            continue;
        }
        if (c == u' ') {
            pendingSpaces += kNoBreakSpace;
            pendingWidth += font->advance(c);
            i += 1;
            continue;
        }
        if (isWide(c)) {
            place(std::u16string_view(text).substr(start, length), font->advance(c));
            i += length;
            continue;
        }
        // A word: up to the next space, break or wide character.
        size_t end = i;
        double width = 0;
        while (end < text.size() && text[end] != u' ' && text[end] != u'\n' && !isWide(text[end]))
            width += font->advance(text[end++]);
        const std::u16string_view word = std::u16string_view(text).substr(i, end - i);
        if (width <= maxWidth) {
            place(word, width);
        } else {
            for (const char16_t unit : word)
                place(std::u16string_view(&unit, 1), font->advance(unit));
        }
        i = end;
    }

    const double lineHeight = fontSize + 2;
    const size_t fitting = std::max<size_t>(1, static_cast<size_t>(std::floor(constraint.height / lineHeight)));
    const size_t shown = std::min(lines.size(), fitting);
    std::u16string joined;
    double widest = 0;
    for (size_t n = 0; n < shown; ++n) {
        if (n > 0) joined += u'\n';
        joined += lines[n].text;
        widest = std::max(widest, lines[n].width);
    }
    result.text = utf8FromUtf16(joined);
    result.size = {std::ceil(widest), static_cast<double>(shown) * lineHeight};
    return result;
}

}  // namespace platform::ui
