/*
 * Tests the CPU-side helpers behind Texture2D: rounding sides, laying out and halving pictures,
 * choosing formats, packing 16-bit pixels, building premultiplied bitmaps and computing texture
 * coordinates per flip code. The picture helper builds DecodedPicture inputs, and no GL context is
 * used.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "classes/engine/graphics/TexturePixels.h"
#include "platform/gfx/PictureDecoder.h"

namespace {

TEST(TexturePixels, SidesRoundUpToPowersOfTwo) {
    // Each case pairs a length with its power-of-two side: 0 maps to 1, exact powers are kept, and
    // 2049 becomes 4096.
    struct Case {
        uint32_t n, side;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {30, 32}, {64, 64}, {100, 128}, {2049, 4096}};
    for (auto c : cases)
        EXPECT_EQ(textureSideFor(c.n), c.side) << c.n;
}

TEST(TexturePixels, PicturesAreHalvedWhileASideExceeds2048) {
    // With the limit on, scale doubles while a rounded side exceeds 2048, and content shrinks by
    // the same factor: 5000 x 10 rounds to 8192 x 16 and is halved twice to 2048 x 4 with content
    // 1250 x 2.5.
    struct Case {
        uint32_t w, h;
        bool limited;
        uint32_t texW, texH, scale;
        float contentW, contentH;
    } cases[] = {
        {100, 30, true, 128, 32, 1, 100, 30},
        {64, 64, true, 64, 64, 1, 64, 64},
        {3000, 1000, true, 2048, 512, 2, 1500, 500},
        {2048, 2048, true, 2048, 2048, 1, 2048, 2048},
        {5000, 10, true, 2048, 4, 4, 1250, 2.5f},
        {3000, 1000, false, 4096, 1024, 1, 3000, 1000},  // blank and text textures have no limit
    };
    for (auto c : cases) {
        PictureLayout layout = layoutPicture(c.w, c.h, c.limited);
        EXPECT_EQ(layout.textureWidth, c.texW) << c.w << "x" << c.h;
        EXPECT_EQ(layout.textureHeight, c.texH) << c.w << "x" << c.h;
        EXPECT_EQ(layout.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(layout.contentWidth, c.contentW);
        EXPECT_FLOAT_EQ(layout.contentHeight, c.contentH);
    }
    PictureLayout layout = layoutPicture(100, 30, true);
    // Content over texture size is the range of texture coordinates: 100 / 128 = 0.78125 and 30 /
    // 32 = 0.9375.
    EXPECT_FLOAT_EQ(layout.contentWidth / static_cast<float>(layout.textureWidth), 0.78125f);
    EXPECT_FLOAT_EQ(layout.contentHeight / static_cast<float>(layout.textureHeight), 0.9375f);
}

TEST(TexturePixels, FormatFollowsColoursAndSource) {
    struct Case {
        // Files pick L8 or LA88 for grey and RGBA8888 or RGB565 for colour, by alpha; other
        // sources ignore grey, so a grey picture gets RGBA8888 with alpha and RGB565 without.
        bool grey, alpha, fromFile;
        int format;
    } cases[] = {
        {false, true, true, kTexture2DPixelFormat_RGBA8888},
        {false, false, true, kTexture2DPixelFormat_RGB565},
        {true, true, true, kTexture2DPixelFormat_LA88},
        {true, false, true, kTexture2DPixelFormat_L8},
        {true, true, false, kTexture2DPixelFormat_RGBA8888},
        {true, false, false, kTexture2DPixelFormat_RGB565},
        {false, false, false, kTexture2DPixelFormat_RGB565},
    };
    for (auto c : cases) {
        platform::DecodedPicture picture;
        picture.isGrey = c.grey;
        picture.hasAlpha = c.alpha;
        EXPECT_EQ(choosePictureFormat(picture, c.fromFile), c.format) << c.grey << c.alpha << c.fromFile;
    }
}

TEST(TexturePixels, PixelConversions) {
    EXPECT_EQ(toRGB565(255, 255, 255), 0xFFFF);
    EXPECT_EQ(toRGB565(255, 0, 0), 0xF800);
    EXPECT_EQ(toRGB565(0, 255, 0), 0x07E0);
    EXPECT_EQ(toRGB565(0, 0, 255), 0x001F);
    // 0x84 keeps its top five bits 10000, 0x82 its top six 100000 and 0x08 its top five 00001, so
    // low bits are cut, not rounded.
    EXPECT_EQ(toRGB565(0x84, 0x82, 0x08), (0x10 << 11) | (0x20 << 5) | 0x01);
    EXPECT_EQ(toRGB5A1(255, 0, 0), 0xF801);  // colour moved up a bit, alpha bit set
    EXPECT_EQ(toRGB5A1(0, 0, 0), 0x0001);
}

// Builds a DecodedPicture from w x h RGBA bytes and the alpha and grey flags.
platform::DecodedPicture picture(int w, int h, std::vector<uint8_t> rgba, bool alpha, bool grey = false) {
    platform::DecodedPicture p;
    p.width = w;
    p.height = h;
    p.rgba = std::move(rgba);
    p.hasAlpha = alpha;
    p.isGrey = grey;
    return p;
}

TEST(TexturePixels, BitmapsPremultiplyAndSitTopLeftOfAClearedTexture) {
    auto p = picture(3, 1, {255, 0, 0, 128, 0, 255, 0, 255, 10, 20, 30, 0}, true);
    PictureLayout layout = layoutPicture(3, 1, true);
    // 3 x 1 rounds to a 4 x 1 texture of 16 bytes; colours are scaled by alpha / 255, so 255 at
    // alpha 128 becomes 128, and the clear third pixel and the padding pixel are all zeros.
    auto rgba = pictureBitmap(p, kTexture2DPixelFormat_RGBA8888, layout);
    ASSERT_EQ(rgba.size(), 4u * 1u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.end()),
              (std::vector<uint8_t>{128, 0, 0, 128, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}));

    auto grey = picture(1, 1, {200, 200, 200, 128}, true, true);
    // 200 * 128 / 255 is about 100.4, stored as 100, followed by alpha 128.
    auto la = pictureBitmap(grey, kTexture2DPixelFormat_LA88, layoutPicture(1, 1, true));
    EXPECT_EQ(la, (std::vector<uint8_t>{100, 128}));  // luminance stays premultiplied

    auto opaque = picture(1, 1, {255, 0, 0, 255}, false);
    auto rgb565 = pictureBitmap(opaque, kTexture2DPixelFormat_RGB565, layoutPicture(1, 1, true));
    uint16_t v = 0;
    // memcpy reads the packed value in host byte order.
    std::memcpy(&v, rgb565.data(), 2);
    EXPECT_EQ(v, 0xF800);
}

TEST(TexturePixels, HalvingAveragesPremultipliedPixels) {
    // 4097 wide rounds up to 8192 and is halved twice.
    const int w = 4097;
    // Two rows of 4097 pixels, all clear to start with.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * 2 * 4, 0);
    // First 2x2 block: two opaque white pixels and two clear ones.
    for (int i : {0, 1}) {
        uint8_t* px = rgba.data() + static_cast<size_t>(i) * 4;
        px[0] = px[1] = px[2] = px[3] = 255;
    }
    auto p = picture(w, 2, rgba, true);
    PictureLayout layout = layoutPicture(static_cast<uint32_t>(w), 2, true);
    ASSERT_EQ(layout.scale, 4u);  // 8192 -> 4096 -> 2048
    auto bitmap = pictureBitmap(p, kTexture2DPixelFormat_RGBA8888, layout);
    // Two white pixels of sixteen in the 4x4 box: one eighth coverage.
    EXPECT_EQ(bitmap[3], 32);
    // Red equals alpha because the averaged values are premultiplied: 255 * 2 / 16 = 31.875,
    // stored as 32.
    EXPECT_EQ(bitmap[0], 32);
}

TEST(TexturePixels, TextureCoordinatesPerFlip) {
    float c[8];
    // Sub-rectangle (16, 0, 16, 16) of 64 x 64 with flip 2: S runs from 0.5 down to 0.25.
    textureCoordinates(16, 0, 16, 16, 2, 64, 64, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    // c holds four (S, T) pairs; c[5] is the third vertex's T, the bottom edge at 16 / 64.
    EXPECT_FLOAT_EQ(c[5], 0.25f);

    struct Case {
        int flip;
        float s0, t0, s3, t3;  // first and last vertex
    } cases[] = {
        {0, 0, 0, 0.5f, 0.25f}, {1, 0, 0.25f, 0.5f, 0},  {2, 0.5f, 0, 0, 0.25f}, {3, 0.5f, 0.25f, 0, 0},
        {4, 0, 0, 0.5f, 0.25f}, {-1, 0, 0, 0.5f, 0.25f},  // codes outside 0-3 draw as 0
    };
    for (auto k : cases) {
        // A 32 x 16 rectangle of 64 x 64 spans S 0 to 0.5 and T 0 to 0.25; flip 1 swaps T, flip 2
        // swaps S and flip 3 swaps both.
        textureCoordinates(0, 0, 32, 16, k.flip, 64, 64, c);
        EXPECT_FLOAT_EQ(c[0], k.s0) << k.flip;
        EXPECT_FLOAT_EQ(c[1], k.t0) << k.flip;
        EXPECT_FLOAT_EQ(c[6], k.s3) << k.flip;
        EXPECT_FLOAT_EQ(c[7], k.t3) << k.flip;
    }
}

}  // namespace
