// The page both page benchmarks load (web_page_bench through the SDK, bare_web_page directly),
// and how a frame is known to show it: its middle is the page's red. Nothing of stage's, as
// bare_web_page links none of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

inline constexpr const char* kRedPage =
    "<html><body style='margin:0; background:rgb(255,0,0)'><h1>page</h1><p>words on the page</p>"
    "</body></html>";

// Whether the middle pixel of a frame of BGRA rows, `stride` bytes apart, is the page's red.
inline bool middleIsRed(const uint8_t* rows, int width, int height, size_t stride) {
    if (width <= 0 || height <= 0) return false;
    const uint8_t* middle =
        rows + static_cast<size_t>(height / 2) * stride + static_cast<size_t>(width / 2) * 4;
    return middle[2] == 255 && middle[1] == 0 && middle[0] == 0;
}

}  // namespace bench
