// TextBoxLayout: the wrapping of text into a box that BasePaint's drawStrRect draws.
//
// The first line starts at the given pen position, every later line at the box's left
// edge plus the line space; lines are the font height plus the line space apart. "<br/>"
// breaks a line. Text is cut into runs that fit by the width of one full-width character,
// then finished unit by unit with the real widths. Lines outside the box are laid out but
// not drawn. A line that starts at the margin always takes at least one unit, so a box
// too narrow for any character still ends, with one character per line.
//
// The layout is pure: widths come from a measurer and each run to draw goes to a callback,
// so it is tested without GL.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

struct TextBoxMetrics {
    int fontHeight = 0;
    // Width of one full-width character; values below 1 count as 1.
    int wideCharWidth = 1;
    std::function<int(std::u16string_view)> stringWidth;
};

struct TextBox {
    int64_t startX = 0, startY = 0;  // where the first line starts
    int64_t x = 0, y = 0, width = 0, height = 0;
    int64_t lineSpace = 0;
};

struct TextBoxEnd {
    int32_t x = 0;           // where the pen stopped
    int32_t lineBottom = 0;  // the bottom of the last line
};

using TextRunSink = std::function<void(std::u16string_view run, int32_t x, int32_t y)>;

TextBoxEnd layoutTextBox(std::u16string_view text, const TextBox& box, const TextBoxMetrics& metrics,
                         const TextRunSink& draw);
