// The pixel work behind Texture2D, without GL calls so that it can be checked alone:
// texture sizes (powers of two, pictures halved while a side exceeds 2048), the choice
// of pixel format for a decoded picture, and the bitmap each format uploads. Texture sides
// and texture coordinates are the platform's (platform/gfx/TextureSize.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/TextureSize.h"

namespace platform {
struct DecodedPicture;
}

// Pixel-format codes of Texture2D, with the GL upload each one uses.
enum Texture2DPixelFormat : int {
    kTexture2DPixelFormat_RGBA8888 = 1,  // premultiplied
    kTexture2DPixelFormat_RGBA4444 = 2,
    kTexture2DPixelFormat_RGB5A1 = 3,
    kTexture2DPixelFormat_RGB565 = 4,
    kTexture2DPixelFormat_RGB888 = 5,
    kTexture2DPixelFormat_L8 = 6,
    kTexture2DPixelFormat_A8 = 7,
    kTexture2DPixelFormat_LA88 = 8,
    kTexture2DPixelFormat_RGB_PVRTC2 = 9,
    kTexture2DPixelFormat_RGB_PVRTC4 = 10,
    kTexture2DPixelFormat_RGBA_PVRTC2 = 11,
    kTexture2DPixelFormat_RGBA_PVRTC4 = 12,
};

// Largest side of a texture made from a picture; larger pictures are halved.
constexpr uint32_t kMaxPictureTextureSide = 2048;

using platform::gfx::textureCoordinates;
using platform::gfx::textureSideFor;

// Where a picture lies in its texture.
struct PictureLayout {
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    uint32_t scale = 1;      // the picture is shrunk by this factor (a power of two)
    float contentWidth = 0;  // the picture's size as it lies in the texture
    float contentHeight = 0;
};

// Rounds both sides up to powers of two; when limited, halves both while either
// exceeds 2048, shrinking the content with them.
PictureLayout layoutPicture(uint32_t width, uint32_t height, bool limited);

// The format for a picture: fromFile chooses by colour (grey: 8 with alpha, 6 without;
// colour: 1 with alpha, 4 without); decoded bytes (PNG, JPEG or GIF, grey ones too) get 1
// with alpha, 4 without. Format 7 goes to a picture without a colour space, an alpha
// mask, which none of the decoders gives.
int choosePictureFormat(const platform::DecodedPicture& picture, bool fromFile);

// Bytes per pixel uploaded for formats 1-8; 0 for others.
int bytesPerPixel(int format);

// The upload bitmap of a picture for format (1, 3, 4, 5, 6, 7 or 8) in the layout: the
// picture, premultiplied where the format keeps alpha, at the top-left of a cleared
// bitmap of the texture size, shrunk by the layout's scale with a box filter.
std::vector<uint8_t> pictureBitmap(const platform::DecodedPicture& picture, int format,
                                   const PictureLayout& layout);

// Single-pixel conversions of the upload formats, from premultiplied RGBA.
uint16_t toRGB565(uint8_t r, uint8_t g, uint8_t b);
uint16_t toRGB5A1(uint8_t r, uint8_t g, uint8_t b);  // 5-5-5 moved up one bit, alpha bit set
