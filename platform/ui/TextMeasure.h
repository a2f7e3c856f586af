// Measuring text as labels draw it: the platform font at a point size, lines the size plus 2
// points apart, broken at spaces when a word would pass the width, between wide (CJK)
// characters, and inside a word that alone is wider than the width.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"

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

}  // namespace platform::ui
