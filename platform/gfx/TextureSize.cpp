/*
 * Computes power-of-two texture sides and the texture coordinates of a sub-rectangle.
 */
#include "platform/gfx/TextureSize.h"

#include <algorithm>
#include <utility>

namespace platform::gfx {

uint32_t textureSideFor(uint32_t n) {
    uint32_t side = 1;
    // Stopping at 2^31 keeps the shift from overflowing to 0, so any n above 2^31 gets 2^31.
    while (side < n && side < 0x80000000u)
        side <<= 1;
    return side;
}

void textureCoordinates(int sx, int sy, int sw, int sh, int flip, uint32_t W, uint32_t H, float out[8]) {
    if (flip < 0 || flip > 3) flip = 0;
    // Sums in double: sub-rectangles come from scripts and may be anywhere.
    float s0 = static_cast<float>(static_cast<double>(sx) / W);
    float s1 = static_cast<float>((static_cast<double>(sx) + sw) / W);
    float t0 = static_cast<float>(static_cast<double>(sy) / H);
    float t1 = static_cast<float>((static_cast<double>(sy) + sh) / H);
    // Bit 0 swaps t (top-bottom) and bit 1 swaps s (left-right), so code 3 does both.
    if (flip & 1) std::swap(t0, t1);
    if (flip & 2) std::swap(s0, s1);
    const float coords[8] = {s0, t0, s1, t0, s0, t1, s1, t1};
    std::copy(coords, coords + 8, out);
}

}  // namespace platform::gfx
