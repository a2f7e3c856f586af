// Text as the pixels of an alpha texture: a byte of coverage per texel over the box rounded up
// to power-of-two sides, the text at its top left, laid out as PlatformFont::rasterize lays it
// out (left-aligned, broken at spaces and at '\n') with lines the font's pixel size + 2 apart.
// The box is taken as it is: whoever asks checks first that it fits a texture (textureFits).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {
class PlatformFont;
}

namespace platform::gfx {

struct TextCoverage {
    uint32_t width = 0;  // texels a row
    uint32_t height = 0;
    std::vector<uint8_t> alpha;
};

TextCoverage textCoverage(std::u16string_view text, double boxWidth, double boxHeight, const PlatformFont& font);

}  // namespace platform::gfx
