/*
 * Tests decodePicture on PNG files built by the fixture encoder. Every PNG colour type, bit depths
 * 1, 4, 8 and 16, transparency chunks and interlacing must come out as straight 8-bit RGBA with
 * the right alpha and grey flags. Truncated or foreign bytes, sizes over PictureLimits and a
 * damaged chunk checksum are refused with an error text, the checksum only unless lenientCrc is
 * set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/PictureDecoder.h"
#include "tests/classes/engine/graphics/PngWriter.h"

namespace {

using fixtures::PngSpec;
using platform::decodePicture;

struct ColourTypeCase {
    const char* name;
    // Gives width, height, PNG colour type, bit depth, interlacing, the packed samples, the
    // palette and the transparency chunk, in that order.
    PngSpec spec;
    bool hasAlpha;
    bool isGrey;
    std::vector<uint8_t> firstPixels;  // RGBA of the first two pixels
};

// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const ColourTypeCase& c, std::ostream* out) {
    *out << c.name;
}

class PictureDecoderColourTypes : public ::testing::TestWithParam<ColourTypeCase> {};

TEST_P(PictureDecoderColourTypes, DecodesToStraightRgba) {
    const ColourTypeCase& c = GetParam();
    auto bytes = fixtures::encodePng(c.spec);
    std::string error;
    auto picture = decodePicture(bytes.data(), bytes.size(), {}, &error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, c.spec.width);
    EXPECT_EQ(picture->height, c.spec.height);
    EXPECT_EQ(picture->hasAlpha, c.hasAlpha);
    EXPECT_EQ(picture->isGrey, c.isGrey);
    ASSERT_EQ(picture->rgba.size(), static_cast<size_t>(c.spec.width * c.spec.height * 4));
    // Only the first 8 bytes, two pixels, are compared; the size check above covers the rest.
    EXPECT_EQ(std::vector<uint8_t>(picture->rgba.begin(), picture->rgba.begin() + 8), c.firstPixels);
}

// In rgbWithTrns the 16-bit transparency key (1, 2, 3) makes the first pixel clear and leaves the
// second opaque. In grey1Bit, 0x80 packs the bits 1 then 0, white then black. In paletteWithTrns,
// 0x10 at 4 bits holds indexes 1 then 0, and the single transparency entry gives only index 0
// alpha 128. In rgba16 each sample keeps its high byte, 0x1234 becoming 0x12.
INSTANTIATE_TEST_SUITE_P(
    EveryColourType, PictureDecoderColourTypes,
    ::testing::Values(
        ColourTypeCase{"rgba",
                       {2, 1, 6, 8, false, {10, 20, 30, 40, 50, 60, 70, 255}, {}, {}},
                       true,
                       false,
                       {10, 20, 30, 40, 50, 60, 70, 255}},
        ColourTypeCase{"rgb",
                       {2, 1, 2, 8, false, {1, 2, 3, 4, 5, 6}, {}, {}},
                       false,
                       false,
                       {1, 2, 3, 255, 4, 5, 6, 255}},
        ColourTypeCase{"rgbWithTrns",
                       {2, 1, 2, 8, false, {1, 2, 3, 4, 5, 6}, {}, {0, 1, 0, 2, 0, 3}},
                       true,
                       false,
                       {1, 2, 3, 0, 4, 5, 6, 255}},
        ColourTypeCase{
            "grey", {2, 1, 0, 8, false, {7, 200}, {}, {}}, false, true, {7, 7, 7, 255, 200, 200, 200, 255}},
        ColourTypeCase{
            "grey1Bit", {2, 1, 0, 1, false, {0x80}, {}, {}}, false, true, {255, 255, 255, 255, 0, 0, 0, 255}},
        ColourTypeCase{"greyAlpha",
                       {2, 1, 4, 8, false, {9, 100, 50, 255}, {}, {}},
                       true,
                       true,
                       {9, 9, 9, 100, 50, 50, 50, 255}},
        ColourTypeCase{"palette",
                       {2, 1, 3, 8, false, {1, 0}, {10, 11, 12, 20, 21, 22}, {}},
                       false,
                       false,
                       {20, 21, 22, 255, 10, 11, 12, 255}},
        ColourTypeCase{"paletteWithTrns",
                       {2, 1, 3, 4, false, {0x10}, {10, 11, 12, 20, 21, 22}, {128}},
                       true,
                       false,
                       {20, 21, 22, 255, 10, 11, 12, 128}},
        ColourTypeCase{"rgba16",
                       {1,
                        2,
                        6,
                        16,
                        false,
                        {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0},
                        {},
                        {}},
                       true,
                       false,
                       {0x12, 0x56, 0x9A, 0xFF, 1, 2, 3, 4}},
        ColourTypeCase{"interlaced",
                       {2, 1, 2, 8, true, {1, 2, 3, 4, 5, 6}, {}, {}},
                       false,
                       false,
                       {1, 2, 3, 255, 4, 5, 6, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureDecoder, InterlacedPicturesKeepEveryRow) {
    // 16 x 16 gives each of Adam7's seven passes pixels, and comparing the whole buffer shows that
    // every pass lands on its own rows.
    std::vector<uint8_t> pixels = fixtures::quadrantPixels(16, 16);
    PngSpec spec{16, 16, 6, 8, true, pixels, {}, {}};
    auto bytes = fixtures::encodePng(spec);
    auto picture = decodePicture(bytes.data(), bytes.size());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rgba, pixels);
}

TEST(PictureDecoder, RefusesWhatIsNotAWholePicture) {
    auto good = fixtures::encodeRgba(4, 4, fixtures::quadrantPixels(4, 4));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"notPng", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"signatureOnly", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"truncatedHeader", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"truncatedPixels", std::vector<uint8_t>(good.begin(), good.end() - 20)},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decodePicture(c.bytes.data(), c.bytes.size(), {}, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // A null buffer is refused even with a non-zero size, and the error pointer may be left out.
    EXPECT_FALSE(decodePicture(nullptr, 100));
}

TEST(PictureDecoder, SizeLimitsStopHugePicturesBeforeDecoding) {
    // A tiny file claiming a large picture: refused from its header.
    auto bytes = fixtures::encodePng({300, 200, 0, 1, false, {}, {}, {}});
    platform::PictureLimits narrow;
    narrow.maxSide = 256;
    std::string error;
    // The 300-pixel side is over maxSide 256, so the header alone refuses the picture.
    EXPECT_FALSE(decodePicture(bytes.data(), bytes.size(), narrow, &error));
    EXPECT_FALSE(error.empty());

    platform::PictureLimits fewPixels;
    fewPixels.maxPixels = 300 * 200 - 1;
    EXPECT_FALSE(decodePicture(bytes.data(), bytes.size(), fewPixels, &error));
    EXPECT_NE(error.find("larger than allowed"), std::string::npos);

    // Default limits accept the same file, so only the limits refused it above.
    EXPECT_TRUE(decodePicture(bytes.data(), bytes.size()));
}

TEST(PictureDecoder, DamagedChecksumIsRefusedUnlessLenient) {
    auto bytes = fixtures::encodeRgb(2, 2, fixtures::quadrantPixels(2, 2));
    // The IHDR chunk's CRC sits at bytes 29..32.
    bytes[32] ^= 0xFF;
    // By default the flipped last byte of IHDR's CRC refuses the file.
    EXPECT_FALSE(decodePicture(bytes.data(), bytes.size()));
    platform::PictureLimits lenient;
    lenient.lenientCrc = true;
    auto picture = decodePicture(bytes.data(), bytes.size(), lenient);
    ASSERT_TRUE(picture);
    // With lenientCrc the pixels decode anyway.
    EXPECT_EQ(picture->rgba[0], 255);
}

}  // namespace
