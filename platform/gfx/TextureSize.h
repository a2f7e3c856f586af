// Texture sizes and coordinates, the arithmetic behind GLTexture without GL so that the
// engine's pixel work (classes/engine/graphics/TexturePixels.h) and text coverage can use it
// and be checked alone.
#pragma once

#include <cstdint>

namespace platform::gfx {

// The smallest power of two not below n (1 for 0): textures' sides.
uint32_t textureSideFor(uint32_t n);

// The texture coordinates of the four strip vertices for sub-rectangle (sx, sy, sw, sh)
// of a texture of W x H with a flip code (0 none, 1 top-bottom, 2 left-right, 3 both;
// other codes count as 0). out holds (s, t) for (x, y), (x + w, y), (x, y - h), (x + w, y - h).
void textureCoordinates(int sx, int sy, int sw, int sh, int flip, uint32_t W, uint32_t H, float out[8]);

// The largest pixel count of a texture made for a size asked for at run time (blank pictures,
// text).
constexpr uint64_t kMaxSizedTexturePixels = 4096ull * 4096ull;

}  // namespace platform::gfx
