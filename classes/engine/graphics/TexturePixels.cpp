/*
 * Turns a decoded picture into texture upload bytes. layoutPicture fixes the texture size and
 * shrink factor, choosePictureFormat picks the format, and pictureBitmap premultiplies,
 * box-shrinks and packs the picture into a cleared bitmap of that size, using bytesPerPixel and
 * the 16-bit packers. No GL state is involved, so a caller must pass pictureBitmap the same layout
 * it uploads with.
 */
#include "classes/engine/graphics/TexturePixels.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/PictureDecoder.h"

PictureLayout layoutPicture(uint32_t width, uint32_t height, bool limited) {
    PictureLayout layout;
    layout.textureWidth = textureSideFor(width);
    layout.textureHeight = textureSideFor(height);
    layout.contentWidth = static_cast<float>(width);
    layout.contentHeight = static_cast<float>(height);
    if (!limited) return layout;
    // Both sides are halved together so the picture keeps its shape: a 4096 by 1024 texture
    // becomes 2048 by 512 with scale 2 and the content halved too. max keeps a short side at 1
    // while the other is still too large.
    while (layout.textureWidth > kMaxPictureTextureSide || layout.textureHeight > kMaxPictureTextureSide) {
        layout.textureWidth = std::max(1u, layout.textureWidth / 2);
        layout.textureHeight = std::max(1u, layout.textureHeight / 2);
        layout.contentWidth /= 2;
        layout.contentHeight /= 2;
        layout.scale *= 2;
    }
    return layout;
}

int choosePictureFormat(const platform::DecodedPicture& picture, bool fromFile) {
    // Grey formats are chosen only for files; decoded bytes always get a colour format.
    if (fromFile && picture.isGrey)
        return picture.hasAlpha ? kTexture2DPixelFormat_LA88 : kTexture2DPixelFormat_L8;
    return picture.hasAlpha ? kTexture2DPixelFormat_RGBA8888 : kTexture2DPixelFormat_RGB565;
}

int bytesPerPixel(int format) {
    switch (format) {
        case kTexture2DPixelFormat_RGBA8888:
            return 4;
        case kTexture2DPixelFormat_RGB888:
            return 3;
        case kTexture2DPixelFormat_RGBA4444:
        case kTexture2DPixelFormat_RGB5A1:
        case kTexture2DPixelFormat_RGB565:
        case kTexture2DPixelFormat_LA88:
            return 2;
        case kTexture2DPixelFormat_L8:
        case kTexture2DPixelFormat_A8:
            return 1;
        // Compressed formats and unknown codes have no per-pixel size, and pictureBitmap refuses
        // them by this 0.
        default:
            return 0;
    }
}

uint16_t toRGB565(uint8_t r, uint8_t g, uint8_t b) {
    // Keeps the top 5, 6 and 5 bits, so (255, 0, 0) packs to 0xF800.
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

uint16_t toRGB5A1(uint8_t r, uint8_t g, uint8_t b) {
    const uint16_t v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    // Doubling moves the 15 colour bits above the low alpha bit, and adding 1 makes every pixel
    // opaque; white gives 0x7FFF * 2 + 1 = 0xFFFF, so the result never overflows.
    return static_cast<uint16_t>(v * 2 + 1);
}

namespace {

// The picture premultiplied and shrunk by scale (box filter over whole source pixels;
// pixels past the picture's edge count as clear).
std::vector<uint8_t> premultipliedScaled(const platform::DecodedPicture& picture, uint32_t scale,
                                         uint32_t& outW, uint32_t& outH) {
    const uint32_t w = static_cast<uint32_t>(picture.width);
    const uint32_t h = static_cast<uint32_t>(picture.height);
    outW = (w + scale - 1) / scale;
    outH = (h + scale - 1) / scale;
    std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * 4, 0);
    // An unshrunk picture is premultiplied pixel by pixel with rounding: colour 200 at alpha 128
    // gives (25600 + 127) / 255 = 100, and opaque pixels keep their colour.
    if (scale == 1) {
        for (size_t i = 0; i < out.size(); i += 4) {
            const uint32_t a = picture.rgba[i + 3];
            for (int c = 0; c < 3; ++c)
                out[i + c] = static_cast<uint8_t>((picture.rgba[i + c] * a + 127) / 255);
            out[i + 3] = static_cast<uint8_t>(a);
        }
        return out;
    }
    // Every block is divided by the full scale squared, even at the right and bottom edges where
    // fewer source pixels exist; this is what makes pixels past the edge count as clear. With
    // scale 2, alphas 255, 255, 0, 0 sum to 510 and give (510 + 2) / 4 = 128.
    const uint32_t area = scale * scale;
    for (uint32_t oy = 0; oy < outH; ++oy) {
        for (uint32_t ox = 0; ox < outW; ++ox) {
            uint64_t sum[4] = {0, 0, 0, 0};
            for (uint32_t y = oy * scale; y < std::min(h, (oy + 1) * scale); ++y) {
                const uint8_t* row = picture.rgba.data() + static_cast<size_t>(y) * w * 4;
                for (uint32_t x = ox * scale; x < std::min(w, (ox + 1) * scale); ++x) {
                    const uint32_t a = row[x * 4 + 3];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += (row[x * 4 + c] * a + 127) / 255;
                    sum[3] += a;
                }
            }
            uint8_t* target = out.data() + (static_cast<size_t>(oy) * outW + ox) * 4;
            for (int c = 0; c < 4; ++c)
                target[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> pictureBitmap(const platform::DecodedPicture& picture, int format,
                                   const PictureLayout& layout) {
    const int bpp = bytesPerPixel(format);
    // RGBA4444, the compressed formats and unknown codes all get an empty bitmap.
    if (bpp == 0 || format == kTexture2DPixelFormat_RGBA4444) return {};
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> source = premultipliedScaled(picture, layout.scale, w, h);
    // Clamped so that a layout whose texture is smaller than the shrunk picture never writes past
    // the bitmap.
    w = std::min(w, layout.textureWidth);
    h = std::min(h, layout.textureHeight);
    const size_t texW = layout.textureWidth;
    // Zero-filled, so the texture pixels to the right of and below the picture stay clear.
    std::vector<uint8_t> bitmap(texW * layout.textureHeight * static_cast<size_t>(bpp), 0);
    // The source stride is recomputed from the picture because w may have just been clamped and
    // would no longer match the rows premultipliedScaled built.
    const size_t sourceRow =
        static_cast<size_t>((static_cast<uint32_t>(picture.width) + layout.scale - 1) / layout.scale);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = source.data() + (y * sourceRow + x) * 4;
            uint8_t* t = bitmap.data() + (y * texW + x) * static_cast<size_t>(bpp);
            switch (format) {
                case kTexture2DPixelFormat_RGBA8888:
                    std::copy(p, p + 4, t);
                    break;
                case kTexture2DPixelFormat_RGB5A1: {
                    const uint16_t v = toRGB5A1(p[0], p[1], p[2]);
                    std::memcpy(t, &v, 2);  // GL reads 16-bit pixels in the machine's order
                    break;
                }
                case kTexture2DPixelFormat_RGB565: {
                    const uint16_t v = toRGB565(p[0], p[1], p[2]);
                    std::memcpy(t, &v, 2);
                    break;
                }
                case kTexture2DPixelFormat_RGB888:
                    std::copy(p, p + 3, t);
                    break;
                // Luminance takes the red channel only, already premultiplied.
                case kTexture2DPixelFormat_L8:
                    t[0] = p[0];
                    break;
                case kTexture2DPixelFormat_A8:
                    t[0] = p[3];
                    break;
                case kTexture2DPixelFormat_LA88:
                    t[0] = p[0];
                    t[1] = p[3];
                    break;
                default:
                    break;
            }
        }
    }
    return bitmap;
}
