// Measuring text as labels draw it: the platform font at a point size, lines the size plus 2
// points apart, broken at spaces when a word would pass the width, between wide (CJK)
// characters, and inside a word that alone is wider than the width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {
class PlatformFont;
}

namespace platform::ui {

struct WrappedText {
    // The text with a line break where each line ends; spaces inside a line become no-break
    // spaces, so a label of `size` draws exactly these lines.
    std::string text;
    // The widest line (rounded up) and the height of the lines that fit the constraint.
    Size size;
};

// `bold`: in the bold system font.
WrappedText wrapText(std::string_view utf8, double fontSize, Size constraint, bool bold = false);

// One line of text broken to a width: where it lies in the text (UTF-16 units, the spaces
// where it broke left out), what it shows (its inner spaces as no-break spaces, so that a
// box of the width draws it as one line) and its width in the font's units.
struct TextLine {
    std::size_t start = 0, end = 0;
    std::u16string text;
    double width = 0;
};

// The lines of the text in the font within the width, broken as wrapText breaks them.
std::vector<TextLine> breakLines(std::u16string_view text, const PlatformFont& font, double maxWidth);

}  // namespace platform::ui
