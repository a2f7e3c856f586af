// The banner text: the content with every "#" removed, and the first word between two "#"
// marks (a run of Unicode word characters) as the highlighted range. The range is counted in
// code points of the text as shown, after the marks before it are taken out, so it never
// runs past the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct KXTipsText {
    struct Range {
        std::size_t start = 0;   // code points
        std::size_t length = 0;  // code points
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::string text;
    std::optional<Range> highlight;

    static KXTipsText fromContent(std::string_view content);
    // The code points [start, start + length) of UTF-8 text, as UTF-8 (clamped to the text).
    static std::string substring(std::string_view text, std::size_t start, std::size_t length);
};
