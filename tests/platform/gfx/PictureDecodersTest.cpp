// The JPEG and GIF decoders on pictures encoded here: their pixels (JPEG within a
// tolerance), what counts as alpha and as grey, the first frame of an animation, and what
// is refused: pictures cut short, beyond the limits, or without colours.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/GifDecoder.h"
#include "platform/gfx/JpegDecoder.h"
#include "tests/platform/gfx/PictureWriters.h"

namespace {

using platform::DecodedPicture;
using platform::PictureLimits;
using platform::gfx::decodeGif;
using platform::gfx::decodeJpeg;
using Rgba = std::array<int, 4>;

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kClear{0, 0, 0, 0};

Rgba pixel(const DecodedPicture& picture, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 4;
    return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2], picture.rgba[at + 3]};
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << ") is not near (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

// 32 x 32 samples in quadrants: red, green / blue, white; `colour` gives a quadrant's samples.
fixtures::JpegSpec quadrants(int components, const std::array<std::vector<uint8_t>, 4>& colour) {
    fixtures::JpegSpec spec;
    spec.width = spec.height = 32;
    spec.components = components;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto& c = colour[static_cast<size_t>((y / 16) * 2 + x / 16)];
            spec.samples.insert(spec.samples.end(), c.begin(), c.end());
        }
    return spec;
}

const std::array<std::vector<uint8_t>, 4> kRgbQuadrants = {
    std::vector<uint8_t>{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

void expectQuadrants(const DecodedPicture& picture, int tolerance = 12) {
    EXPECT_TRUE(near(pixel(picture, 8, 8), kRed, tolerance));
    EXPECT_TRUE(near(pixel(picture, 24, 8), kGreen, tolerance));
    EXPECT_TRUE(near(pixel(picture, 8, 24), kBlue, tolerance));
    EXPECT_TRUE(near(pixel(picture, 24, 24), kWhite, tolerance));
}

TEST(JpegDecoder, ColourPicturesComeOutOpaqueInTheirColours) {
    struct Case {
        const char* what;
        fixtures::JpegSpec spec;
    };
    fixtures::JpegSpec progressive = quadrants(3, kRgbQuadrants);
    progressive.progressive = true;
    // CMYK as Adobe's encoders store it (inverted: 255 is no ink) and as others do.
    fixtures::JpegSpec adobe = quadrants(
        4, {std::vector<uint8_t>{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    fixtures::JpegSpec plain = quadrants(
        4, {std::vector<uint8_t>{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 0}});
    plain.adobeMarker = false;
    const Case cases[] = {
        {"baseline", quadrants(3, kRgbQuadrants)},
        {"progressive", progressive},
        {"CMYK, Adobe", adobe},
        {"CMYK, plain", plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const auto bytes = fixtures::encodeJpeg(c.spec);
        auto picture = decodeJpeg(bytes.data(), bytes.size(), {}, &why);
        ASSERT_TRUE(picture) << why;
        EXPECT_EQ(picture->width, 32);
        EXPECT_EQ(picture->height, 32);
        EXPECT_FALSE(picture->hasAlpha);
        EXPECT_FALSE(picture->isGrey);
        expectQuadrants(*picture);
    }
}

TEST(JpegDecoder, GreyPicturesAreGreyInEveryChannel) {
    const auto bytes = fixtures::encodeGreyHalvesJpeg(32, 8, 40, 200);
    auto picture = decodeJpeg(bytes.data(), bytes.size(), {});
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isGrey);
    EXPECT_FALSE(picture->hasAlpha);
    EXPECT_TRUE(near(pixel(*picture, 4, 4), {40, 40, 40, 255}, 4));
    EXPECT_TRUE(near(pixel(*picture, 28, 4), {200, 200, 200, 255}, 4));
}

// Where the first scan's coded data begins (after the first start-of-scan header) and ends
// (the next marker: 0xFF followed by 0 is a stuffed byte, 0xD0 to 0xD7 a restart marker).
std::pair<size_t, size_t> firstScanData(const std::vector<uint8_t>& jpeg) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA))
        at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    const size_t begin = at + 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    at = begin;
    while (at + 1 < jpeg.size() &&
           !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)))
        ++at;
    return {begin, at};
}

// Bytes that stop before the end-of-image marker are read as if it followed: the picture
// decodes, the same as with the marker, when its rows are all there, and is refused when
// any scan stops before its last row or a colour never had a scan. A progressive picture
// stopping between scans shows at the precision of the scans read; an arithmetic-coded one
// cannot tell where its data stops and needs its marker.
TEST(JpegDecoder, PicturesWithoutTheirEndMarkerDecodeAndPicturesCutShortAreRefused) {
    struct Case {
        const char* what;
        fixtures::JpegSpec spec;
        bool decodesWithoutTheMarker;
    };
    fixtures::JpegSpec progressive = quadrants(3, kRgbQuadrants), scanPerColour = progressive,
                       arithmetic = progressive;
    progressive.progressive = true;
    scanPerColour.scanPerColour = true;
    arithmetic.arithmetic = true;
    const Case cases[] = {
        {"baseline", quadrants(3, kRgbQuadrants), true},
        {"progressive", progressive, true},
        {"a scan per colour", scanPerColour, true},
        {"arithmetic-coded", arithmetic, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto whole = fixtures::encodeJpeg(c.spec);
        const auto reference = decodeJpeg(whole.data(), whole.size(), {});
        ASSERT_TRUE(reference);
        ASSERT_EQ(whole[whole.size() - 2], 0xFF);
        ASSERT_EQ(whole[whole.size() - 1], 0xD9);
        std::string why;
        const auto withoutMarker = decodeJpeg(whole.data(), whole.size() - 2, {}, &why);
        EXPECT_EQ(withoutMarker.has_value(), c.decodesWithoutTheMarker) << why;
        if (withoutMarker) {
            EXPECT_EQ(withoutMarker->rgba, reference->rgba);
        }

        const size_t scanEnd = firstScanData(whole).second;
        size_t betweenScans = 0;
        for (size_t n = 0; n + 2 < whole.size(); ++n) {
            SCOPED_TRACE("first " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
            const auto cut = decodeJpeg(whole.data(), n, {}, &why);
            if (!c.spec.progressive || n < scanEnd) {
                EXPECT_FALSE(cut);
                continue;
            }
            if (!cut) continue;
            ++betweenScans;
            // Coarse: the decoder blends blocks whose detail has not arrived with their neighbours.
            expectQuadrants(*cut, 80);
        }
        if (c.spec.progressive) {
            EXPECT_GT(betweenScans, 0u);
        }
    }
    const auto whole = fixtures::encodeJpeg(quadrants(3, kRgbQuadrants));
    std::string why;
    const auto [dataBegin, dataEnd] = firstScanData(whole);
    decodeJpeg(whole.data(), (dataBegin + dataEnd) / 2, {}, &why);
    EXPECT_NE(why.find("last row"), std::string::npos) << why;
    auto scans = quadrants(3, kRgbQuadrants);
    scans.scanPerColour = true;
    const auto twoColours = fixtures::encodeJpeg(scans);
    size_t thirdScan = twoColours.size() - 2;
    while (!(twoColours[thirdScan] == 0xFF && twoColours[thirdScan + 1] == 0xDA))
        --thirdScan;
    decodeJpeg(twoColours.data(), thirdScan, {}, &why);
    EXPECT_NE(why.find("colour"), std::string::npos) << why;
}

TEST(JpegDecoder, PicturesBeyondTheLimitsAreRefused) {
    const auto whole = fixtures::encodeJpeg(quadrants(3, kRgbQuadrants));
    std::string why;
    PictureLimits narrow;
    narrow.maxSide = 31;
    EXPECT_FALSE(decodeJpeg(whole.data(), whole.size(), narrow, &why));
    EXPECT_NE(why.find("32 x 32"), std::string::npos) << why;

    // The frame header claims 60000 x 60000: refused before anything is decoded.
    auto huge = whole;
    for (size_t i = 0; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xEA;
            huge[i + 6] = huge[i + 8] = 0x60;
            break;
        }
    EXPECT_FALSE(decodeJpeg(huge.data(), huge.size(), {}, &why));
    EXPECT_NE(why.find("60000 x 60000"), std::string::npos) << why;

    const uint8_t notJpeg[] = {0xFF, 0xD8, 0x00, 0x01};
    EXPECT_FALSE(decodeJpeg(notJpeg, sizeof notJpeg, {}, &why));
    EXPECT_FALSE(decodeJpeg(nullptr, 0, {}, &why));
}

const std::vector<uint8_t>& kPalette = fixtures::kFourColours;

fixtures::GifFrame frame(int width, int height, std::vector<uint8_t> indexes) {
    fixtures::GifFrame f;
    f.width = width;
    f.height = height;
    f.indexes = std::move(indexes);
    return f;
}

DecodedPicture decoded(const fixtures::GifSpec& spec) {
    const auto bytes = fixtures::encodeGif(spec);
    std::string why;
    auto picture = decodeGif(bytes.data(), bytes.size(), {}, &why);
    EXPECT_TRUE(picture) << why;
    return picture.value_or(DecodedPicture{});
}

TEST(GifDecoder, TheTransparentColourIsClear) {
    fixtures::GifSpec spec{4, 2, kPalette, {frame(4, 2, {0, 1, 2, 3, 3, 2, 1, 0})}};
    spec.frames[0].transparent = 3;
    const DecodedPicture picture = decoded(spec);
    ASSERT_EQ(picture.width, 4);
    ASSERT_EQ(picture.height, 2);
    EXPECT_TRUE(picture.hasAlpha);
    EXPECT_EQ(pixel(picture, 0, 0), kRed);
    EXPECT_EQ(pixel(picture, 1, 0), kGreen);
    EXPECT_EQ(pixel(picture, 2, 0), kBlue);
    EXPECT_EQ(pixel(picture, 3, 0), kClear);
    EXPECT_EQ(pixel(picture, 0, 1), kClear);
    EXPECT_EQ(pixel(picture, 3, 1), kRed);
}

TEST(GifDecoder, AnAnimationGivesItsFirstFrame) {
    const DecodedPicture picture =
        decoded({2, 2, kPalette, {frame(2, 2, {0, 0, 0, 0}), frame(2, 2, {1, 1, 1, 1}), frame(1, 1, {3})}});
    EXPECT_FALSE(picture.hasAlpha);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pixel(picture, i % 2, i / 2), kRed);
}

TEST(GifDecoder, AFrameLiesAtItsPlaceOnTheScreen) {
    // A 2 x 2 frame with colours of its own at (1, 1) of a 4 x 3 screen without colours.
    fixtures::GifFrame inner = frame(2, 2, {0, 1, 1, 0});
    inner.left = inner.top = 1;
    inner.palette = {0, 0, 255, 255, 255, 255};
    const DecodedPicture picture = decoded({4, 3, {}, {inner}});
    ASSERT_EQ(picture.width, 4);
    ASSERT_EQ(picture.height, 3);
    EXPECT_TRUE(picture.hasAlpha);
    EXPECT_EQ(pixel(picture, 0, 0), kClear);
    EXPECT_EQ(pixel(picture, 1, 1), kBlue);
    EXPECT_EQ(pixel(picture, 2, 1), kWhite);
    EXPECT_EQ(pixel(picture, 1, 2), kWhite);
    EXPECT_EQ(pixel(picture, 2, 2), kBlue);
    EXPECT_EQ(pixel(picture, 3, 2), kClear);

    // A screen without a size takes the frame's extent.
    const DecodedPicture sized = decoded({0, 0, {}, {inner}});
    EXPECT_EQ(sized.width, 3);
    EXPECT_EQ(sized.height, 3);
    EXPECT_EQ(pixel(sized, 2, 2), kBlue);
}

TEST(GifDecoder, InterlacedRowsGoBackInPlace) {
    std::vector<uint8_t> rows;
    for (int y = 0; y < 11; ++y)
        rows.push_back(static_cast<uint8_t>(y % 4));
    fixtures::GifFrame tall = frame(1, 11, rows);
    tall.interlaced = true;
    const DecodedPicture picture = decoded({1, 11, kPalette, {tall}});
    const Rgba colours[] = {kRed, kGreen, kBlue, kWhite};
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(pixel(picture, 0, y), colours[y % 4]) << "row " << y;
}

TEST(GifDecoder, BombsDamageAndPicturesWithoutColoursAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // A frame descriptor (after the 13-byte head and the 4-colour table) claiming 60000 x 60000.
    auto hugeFrame = fixtures::encodeGif({1, 1, kPalette, {frame(1, 1, {0})}});
    ASSERT_EQ(hugeFrame[25], 0x2C);
    hugeFrame[30] = hugeFrame[32] = 0x60;
    hugeFrame[31] = hugeFrame[33] = 0xEA;
    // The encoder wants colours for every frame: its global table is taken out afterwards
    // (the flag in the screen's packed byte, then the 4 colours after the 13-byte head).
    auto withoutGlobalTable = fixtures::encodeGif({1, 1, kPalette, {frame(1, 1, {0})}});
    withoutGlobalTable[10] &= 0x7F;
    withoutGlobalTable.erase(withoutGlobalTable.begin() + 13, withoutGlobalTable.begin() + 25);
    const Case cases[] = {
        {"a screen of 65535 x 65535", fixtures::encodeGif({65535, 65535, kPalette, {frame(1, 1, {0})}}),
         "65535 x 65535"},
        {"a frame of 60000 x 60000", hugeFrame, "60000 x 60000"},
        {"no colour table", withoutGlobalTable, "colour"},
        {"no frame", fixtures::encodeGif({1, 1, kPalette, {}}), "no frame"},
        {"not a GIF", {'G', 'I', 'F', '9', '0', 'a', 0, 0}, "not a GIF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(decodeGif(c.bytes.data(), c.bytes.size(), {}, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// Nothing after the frame's rows is needed: a frame whose rows are all there decodes, the
// same as the whole file, without its data blocks' terminator and the trailer (and with its
// last block cut short after them); bytes that stop before the last row are refused.
TEST(GifDecoder, FramesDecodeWithoutTheirTerminatorAndAreRefusedWithoutTheirLastRow) {
    std::vector<uint8_t> indexes;
    uint32_t noise = 12345;
    for (int i = 0; i < 48 * 48; ++i) {
        noise = noise * 1103515245 + 12345;
        indexes.push_back(static_cast<uint8_t>((noise >> 16) % 4));
    }
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "row by row");
        fixtures::GifFrame big = frame(48, 48, indexes);
        big.interlaced = interlaced;
        const auto whole = fixtures::encodeGif({48, 48, kPalette, {big}});
        const auto reference = decodeGif(whole.data(), whole.size(), {});
        ASSERT_TRUE(reference);
        ASSERT_EQ(whole[whole.size() - 2], 0) << "the terminator";
        ASSERT_GT(whole.size(), 13u + 12 + 10 + 2 * 256) << "the frame's data spans several blocks";
        size_t fewestThatDecode = 0;
        for (size_t n = 0; n <= whole.size(); ++n) {
            SCOPED_TRACE("first " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
            std::string why;
            const auto cut = decodeGif(whole.data(), n, {}, &why);
            if (!cut) {
                EXPECT_EQ(fewestThatDecode, 0u) << "refused though fewer bytes decoded: " << why;
                continue;
            }
            if (fewestThatDecode == 0) fewestThatDecode = n;
            EXPECT_EQ(cut->rgba, reference->rgba);
        }
        EXPECT_GT(fewestThatDecode, 0u);
        EXPECT_LE(fewestThatDecode, whole.size() - 2);
        std::string why;
        EXPECT_FALSE(decodeGif(whole.data(), whole.size() / 2, {}, &why));
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
