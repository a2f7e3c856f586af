// LineWrapper: cuts a text into lines that fit a pixel width, as the text layout API
// wraps it for the script (ExtAPI split with a width).
//
// Widths come from a TextMeasurer, one character at a time: a single UTF-16 unit, or a
// surrogate pair, which is measured and kept together as one character. The line limit
// is the larger of the width and the width of "哈", so one full-width character always
// fits; a character wider even than that starts a line and stays alone on it.
//
// Control characters: backspace and carriage return are dropped; a tab becomes two
// ideographic spaces (U+3000), measured like any other character; a form feed is dropped
// and gives the entry "下一页" at once (the line gathered so far comes out after it); a line
// feed ends the line. The first line starts startX pixels in. What is left at the end is
// always the last entry, also when it is empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // The width in whole pixels of one character: one UTF-16 unit or one surrogate pair.
    virtual int32_t charWidth(std::u16string_view character) = 0;
};

std::vector<std::u16string> wrapLines(std::u16string_view text, int32_t width, int32_t startX,
                                      TextMeasurer& measurer);
