/*
 * Draws text into a zeroed coverage buffer whose sides are the box's sides rounded up to powers of
 * two, using PlatformFont::rasterize.
 */
#include "platform/gfx/TextCoverage.h"

#include <cmath>

#include "platform/gfx/PlatformFont.h"
#include "platform/gfx/TextureSize.h"

namespace platform::gfx {

TextCoverage textCoverage(std::u16string_view text, double boxWidth, double boxHeight, const PlatformFont& font) {
    TextCoverage coverage;
    coverage.width = textureSideFor(static_cast<uint32_t>(std::ceil(boxWidth)));
    coverage.height = textureSideFor(static_cast<uint32_t>(std::ceil(boxHeight)));
    coverage.alpha.assign(static_cast<size_t>(coverage.width) * coverage.height, 0);
    // Example: a 100.2 x 30 box is drawn into 101 x 30 of a 128 x 32 buffer. The pitch is the
    // texture width, and the texels beyond the box stay 0.
    font.rasterize(text, static_cast<int>(std::ceil(boxWidth)), static_cast<int>(std::ceil(boxHeight)),
                   font.pixelSize() + 2, coverage.alpha.data(), static_cast<int>(coverage.width));
    return coverage;
}

}  // namespace platform::gfx
