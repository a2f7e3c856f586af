// Resource files: heads and bodies of every kind, from hand-written bytes (so that a
// field-order mistake shared by the builder and the reader shows) and from the builder.
#include <gtest/gtest.h>

#include "classes/engine/api/SysDef.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/SpriteFrame.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

using fixtures::Bytes;
using fixtures::parse;

// The fixture adds nothing; parse and put come from fixtures::ResTest.
class ResFileTest : public fixtures::ResTest {};

// A 4 x 2 palette picture: left half index 0, right half index 1.
Bytes indexedPicture(const Bytes& rgb, const Bytes& alpha = {}) {
    // The samples run row by row, so each row reads 0, 0, 1, 1. The alpha bytes become a tRNS
    // chunk, and an empty list leaves it out.
    fixtures::PngSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.colorType = 3;
    spec.samples = {0, 0, 1, 1, 0, 0, 1, 1};
    spec.palette = rgb;
    spec.trns = alpha;
    return fixtures::encodePng(spec);
}

TEST_F(ResFileTest, HeadGivesIdAndKind) {
    // 00 2A 03: animation 42 (here without series).
    auto res = parse({0x00, 0x2A, 0x03, 0x00, 0x64, 0x00});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->resId, 42);
    EXPECT_EQ(res->resType, 3);
    EXPECT_TRUE(dynamic_cast<SpriteInfo*>(res.get()));
    // A resource parsed straight from bytes is not marked local, unlike the source that the
    // variant test reads from the bundle.
    EXPECT_FALSE(res->islocalRes);
}

TEST_F(ResFileTest, UnknownKindsAndDamagedBodiesGiveNoResource) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"kind 2", {0x00, 0x01, 0x02, 0, 0, 0, 0}},
        {"kind 0x81", {0x00, 0x01, 0x81, 0, 0, 0, 0}},
        {"head cut short", {0x00}},
        {"kind 1 claims more chunk bytes than there are",
         {0x00, 0x01, 0x01, 0, 4, 0, 4, 0, 0, 0, 0, 0, 100, 1, 2}},
        {"kind 1 claims 2 GB", {0x00, 0x01, 0x01, 0, 4, 0, 4, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2}},
        {"kind 1 rectangle table cut", {0x00, 0x01, 0x01, 0, 4, 0, 4, 3, 0, 0, 0, 0}},
        {"kind 13 body cut", {0x00, 0x01, 0x0D, 0, 4, 0, 4, 0, 0, 2, 0, 0, 0, 9, 1}},
        {"kind 5 cut", {0x00, 0x01, 0x05, 0x00}},
        {"kind 6 cut", {0x00, 0x01, 0x06, 0x00, 0x02}},
        {"kind 3 frame cut", {0x00, 0x01, 0x03, 0, 100, 1, 1, 0, 8, 0, 8, 0, 0, 0, 0, 0, 0, 2, 0, 7}},
    };
    // Each case gets its own capture, so one case's messages do not reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ConsoleCapture console;
        EXPECT_FALSE(parse(c.bytes));
    }
    platform::ConsoleCapture console;
    // This has the same shape as the kind 1 case that claims more chunk bytes than there are. The
    // message must carry the resource id 9.
    parse({0x00, 0x09, 0x01, 0, 4, 0, 4, 0, 0, 0, 0, 0, 100});
    EXPECT_TRUE(console.contains("resource 9: body of kind 1 is damaged"));
}

TEST_F(ResFileTest, NegativeCountsCountAsZero) {
    // Kind 1 with a negative rectangle count and a negative chunk length: no rectangles,
    // an empty picture stream (signature and end chunk only).
    auto png = std::dynamic_pointer_cast<Png>(
        parse({0x00, 0x07, 0x01, 0, 4, 0, 4, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xF0}));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->getAllRefSize(), 0);
    // The stream is 20 bytes: the 8-byte PNG signature plus the 12-byte end chunk, with nothing
    // between them.
    EXPECT_EQ(png->getPngData().size(), 20u);
    // Kind 13 with negative chunk and palette counts: no palettes.
    auto palettes = std::dynamic_pointer_cast<Png>(parse({0x00, 0x08, 0x0D, 0, 4, 0, 4, 0, 0, 0x80, 0xFE}));
    ASSERT_TRUE(palettes);
    EXPECT_EQ(palettes->getColorNum(), 0);
    // With no palettes, even palette 0 rebuilds to an empty stream.
    EXPECT_TRUE(palettes->buildColorPng(0).empty());
    // An animation with -1 series has none.
    auto sprite = std::dynamic_pointer_cast<SpriteInfo>(parse({0x00, 0x09, 0x03, 0, 100, 0xFF}));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getSeriesNum(), 0);
    // With no series, a width query for series 0 gives 0 rather than failing.
    EXPECT_EQ(sprite->getWidth(0), 0);
}

TEST_F(ResFileTest, ImageBodyKeepsItsChunksBetweenSignatureAndEnd) {
    // 12 x 8, one rectangle (-4, 2, 20, 10), which is cut to the picture: (0, 2, 12, 6).
    const Bytes file = {0x00, 0x01, 0x01, 0x00, 0x0C, 0x00, 0x08, 0x01, 0xFF, 0xFC, 0x00, 0x02,
                        0x00, 0x14, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x03, 0xAB, 0xCD, 0xEF};
    auto png = std::dynamic_pointer_cast<Png>(parse(file));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->getType(), 1);
    EXPECT_EQ(png->width(), 12);
    EXPECT_EQ(png->height(), 8);
    ASSERT_EQ(png->getAllRefSize(), 1);
    // Worked cut: x -4 with width 20 spans -4 to 16, which clips to 0 to 12. y 2 with height 10
    // spans 2 to 12, which clips to 8, so the height is 6.
    EXPECT_EQ(png->getAllRefs()[0], (Png::Rect{0, 2, 12, 6}));
    Bytes expected(std::begin(Png::kSignature), std::end(Png::kSignature));
    expected.insert(expected.end(), {0xAB, 0xCD, 0xEF});
    expected.insert(expected.end(), std::begin(Png::kEndChunk), std::end(Png::kEndChunk));
    // Chunk bytes are kept as stored. The reader adds the signature before them and the end chunk
    // after them.
    EXPECT_EQ(png->getPngData(), expected);
    // -1 means no sub-rectangle is chosen.
    EXPECT_EQ(png->getRefIndex(), -1);
    // Res::getWidth gives the whole picture's 12, not the rectangle's width.
    EXPECT_EQ(Res::getWidth(png.get(), 0), 12);
}

TEST_F(ResFileTest, RectanglesAreCutToThePicture) {
    struct Case {
        resbuild::Rect in;
        Png::Rect out;
    };
    // The cut uses the 12 x 8 size passed to imageFile, not the 4 x 2 picture inside. For example,
    // (10, 6, 4, 4) spans 10 to 14 and 6 to 10, which clips to widths and heights of 2.
    const Case cases[] = {
        {{-4, 2, 20, 10}, {0, 2, 12, 6}},
        {{2, -3, 4, 5}, {2, 0, 4, 2}},
        {{10, 6, 4, 4}, {10, 6, 2, 2}},
        {{0, 0, 12, 8}, {0, 0, 12, 8}},
    };
    for (const Case& c : cases) {
        auto png = std::dynamic_pointer_cast<Png>(
            parse(resbuild::imageFile(1, indexedPicture({255, 0, 0, 0, 255, 0}), {c.in}, 12, 8)));
        ASSERT_TRUE(png);
        EXPECT_EQ(png->getAllRefs().at(0), c.out) << c.in.x << "," << c.in.y;
    }
}

TEST_F(ResFileTest, BuiltImageRebuildsTheOriginalPicture) {
    const Bytes picture = indexedPicture({255, 0, 0, 0, 255, 0});
    auto png = std::dynamic_pointer_cast<Png>(parse(resbuild::imageFile(3, picture, {{0, 0, 2, 2}})));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->resId, 3);
    EXPECT_EQ(png->width(), 4);
    EXPECT_EQ(png->height(), 2);
    // The builder splits the picture so that reading it back gives the same bytes.
    EXPECT_EQ(png->getPngData(), picture);
}

TEST_F(ResFileTest, PaletteBodiesByHand) {
    // Chunk bodies: 0 unused, 1 header, 2 and 3 data; palette bodies: three palettes,
    // the middle one without transparency (a CRC-only body).
    const Bytes file = {
        0x00, 0x02, 0x0D, 0x00, 0x04, 0x00, 0x02, 0xFF, 0x00,        // 4 x 2, no rectangles, unused byte
        0x04,                                                        // N = 4 chunk bodies
        0,    0,    0,    4,    't',  'x',  't',  '!',               // 0: never used
        0,    0,    0,    5,    0x11, 0xC1, 0xC2, 0xC3, 0xC4,        // 1: "IHDR" (1 data byte + CRC)
        0,    0,    0,    6,    0x21, 0x22, 0xD1, 0xD2, 0xD3, 0xD4,  // 2: "IDAT"
        0,    0,    0,    4,    0xE1, 0xE2, 0xE3, 0xE4,              // 3: CRC only, left out
        0x06,                                                        // M = 6 palette bodies
        0,    0,    0,    5,    0x30, 1,    2,    3,    4,           // palette 0
        0,    0,    0,    5,    0x31, 1,    2,    3,    4,           // transparency 0
        0,    0,    0,    5,    0x40, 5,    6,    7,    8,           // palette 1
        0,    0,    0,    4,    9,    9,    9,    9,                 // transparency 1: none
        0,    0,    0,    5,    0x50, 5,    6,    7,    8,           // palette 2
        0,    0,    0,    5,    0x51, 5,    6,    7,    8,           // transparency 2
    };
    // The six palette bodies pair up as palette and transparency, giving three palettes.
    auto png = std::dynamic_pointer_cast<Png>(parse(file));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->getColorNum(), 3);

    // Each body ends in a 4-byte CRC, so the length field is the body size minus 4. For the 5-byte
    // IHDR body that is 1. Only the last length byte is set, which suits these small bodies.
    auto chunk = [](std::string_view type, Bytes body) {
        Bytes out;
        out.reserve(8 + body.size());
        out.insert(out.end(), {0, 0, 0, static_cast<uint8_t>(body.size() - 4)});
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    // The stream lambda wraps the chunks in the signature and the end chunk, as the reader does.
    auto stream = [&](std::initializer_list<Bytes> chunks) {
        Bytes out(std::begin(Png::kSignature), std::end(Png::kSignature));
        for (const Bytes& c : chunks)
            out.insert(out.end(), c.begin(), c.end());
        out.insert(out.end(), std::begin(Png::kEndChunk), std::end(Png::kEndChunk));
        return out;
    };
    // Header and data come from bodies 1 and 2. Bodies 0 and 3 never appear in a rebuilt stream.
    const Bytes header = chunk("IHDR", {0x11, 0xC1, 0xC2, 0xC3, 0xC4});
    const Bytes data = chunk("IDAT", {0x21, 0x22, 0xD1, 0xD2, 0xD3, 0xD4});
    // The order is header, PLTE, tRNS, then data.
    EXPECT_EQ(png->buildColorPng(0),
              stream({header, chunk("PLTE", {0x30, 1, 2, 3, 4}), chunk("tRNS", {0x31, 1, 2, 3, 4}), data}));
    // A transparency body of 4 bytes is its CRC alone: no "tRNS" chunk.
    EXPECT_EQ(png->buildColorPng(1), stream({header, chunk("PLTE", {0x40, 5, 6, 7, 8}), data}));
    // Palette numbers are limited to the palettes there are.
    EXPECT_EQ(png->buildColorPng(5), png->buildColorPng(2));
    EXPECT_EQ(png->buildColorPng(-1), png->buildColorPng(0));
}

TEST_F(ResFileTest, BuiltPaletteImageRebuildsEachPalette) {
    const Bytes picture = indexedPicture({255, 0, 0, 0, 255, 0}, {255, 128});
    resbuild::Palette blue{{0, 0, 255, 255, 255, 255}, std::nullopt};
    auto png = std::dynamic_pointer_cast<Png>(parse(resbuild::paletteImageFile(4, picture, {blue})));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->getColorNum(), 2);
    // Palette 0 is the picture's own: the rebuilt stream is the picture itself.
    EXPECT_EQ(png->buildColorPng(0), picture);
    const Bytes other = png->buildColorPng(1);
    std::vector<resbuild::Chunk> chunks = resbuild::splitChunks(other);
    ASSERT_EQ(chunks.size(), 3u);  // IHDR, PLTE, IDAT: no transparency
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[1].data, blue.rgb);
    // The CRC covers the chunk type and its data.
    EXPECT_EQ(chunks[1].crc, resbuild::chunkCrc("PLTE", blue.rgb));
}

TEST_F(ResFileTest, VariantsTakeTheirSourceWhileBeingRead) {
    // The source is put into the bundle before the variant is parsed, because reading a variant
    // fetches its source.
    put(20, resbuild::imageFile(20, indexedPicture({1, 2, 3, 4, 5, 6}), {{0, 0, 2, 1}, {2, 0, 2, 2}}));
    // Kind 5 by hand: source 20, palette 1, sub-rectangle 0xFF (the whole picture).
    auto variant = std::dynamic_pointer_cast<Png>(parse({0x00, 0x15, 0x05, 0x00, 0x14, 0x01, 0xFF}));
    ASSERT_TRUE(variant);
    ASSERT_TRUE(variant->getOriPng());
    EXPECT_EQ(variant->getOriPng()->resId, 20);
    EXPECT_EQ(variant->getColorIndex(), 1);
    EXPECT_EQ(variant->getRefIndex(), -1);
    // width() is the source's 4, and getWidth is also 4 because the whole picture is chosen.
    EXPECT_EQ(variant->width(), 4);
    EXPECT_EQ(variant->getWidth(), 4);
    // Kind 6 by hand: source 20, sub-rectangle 7, limited to the source's last entry.
    auto reference = std::dynamic_pointer_cast<Png>(parse({0x00, 0x16, 0x06, 0x00, 0x14, 0x07}));
    ASSERT_TRUE(reference);
    // Rectangle 7 is clipped to the last entry, (2, 0, 2, 2).
    EXPECT_EQ(reference->getWidth(), 2);
    EXPECT_EQ(reference->getHeight(), 2);
    EXPECT_EQ(reference->getSelRefInfo(0), (Png::Rect{0, 0, 2, 1}));
    EXPECT_EQ(reference->getSelRefInfo(-1), (Png::Rect{0, 0, 4, 2}));
    // The source was read from the bundle and filed.
    EXPECT_TRUE(ResManager::getRes(20));
    // The source was read from the bundle, so it is marked local.
    EXPECT_TRUE(ResManager::getRes(20)->islocalRes);
}

TEST_F(ResFileTest, MissingSourceLeavesTheVariantEmpty) {
    platform::ConsoleCapture console;
    // Source 31 was never put, so the variant is still returned but empty.
    auto variant = std::dynamic_pointer_cast<Png>(parse(resbuild::referenceFile(30, 31)));
    ASSERT_TRUE(variant);
    EXPECT_FALSE(variant->getOriPng());
    EXPECT_EQ(variant->getWidth(), 0);
    EXPECT_TRUE(console.contains("获取源图片png失败！"));
    EXPECT_FALSE(variant->getImage());
}

TEST_F(ResFileTest, ResourcesThatReferToThemselvesAreRefused) {
    put(40, resbuild::referenceFile(40, 40));  // itself
    put(41, resbuild::referenceFile(41, 42));  // 41 -> 42 -> 41
    put(42, resbuild::paletteVariantFile(42, 41, 0));
    put(43, resbuild::animationFile(43, 100, {{8, 8, 0, 0, {{{43, 0, 0}}}}}));  // a part that is itself
    platform::ConsoleCapture console;
    const int64_t before = elapsedMillis();

    auto self = ResManager::getPng(40, true);
    ASSERT_TRUE(self);
    // A self-reference leaves the source unset rather than failing the load.
    EXPECT_FALSE(self->getOriPng());

    auto first = ResManager::getPng(41, true);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->getOriPng());
    EXPECT_EQ(first->getOriPng()->resId, 42);
    // Reading stops at 42, whose source would lead back to 41.
    EXPECT_FALSE(first->getOriPng()->getOriPng());

    // An animation whose part is itself is still returned.
    EXPECT_TRUE(ResManager::getSpriteInfo(43, true));
    EXPECT_TRUE(console.contains("resource 40 refers back to itself"));
    EXPECT_TRUE(console.contains("resource 41 refers back to itself"));
    // Refused at once, not after a wait.
    EXPECT_EQ(elapsedMillis(), before);
}

TEST_F(ResFileTest, AnimationBodyByHand) {
    const Bytes file = {
        0x00, 0x05, 0x03, 0x00, 0x78,                          // animation 5, delay 120
        0x02,                                                  // two series
        0x01, 0x00, 0x28, 0x00, 0x14, 0x00, 0x03, 0x00, 0x04,  // 1 frame, 40 x 20, base (3, 4)
        0x00, 0x00, 0x02,                                      // frame: unused, 2 parts
        0x00, 0x63, 0xFF, 0xFE, 0x20, 0x05, 0xFF, 0x3F,        // id 99, x -2, y 5 flip 1, whole, no palette
        0x00, 0x64, 0x00, 0x07, 0x60, 0x00, 0x02, 0x05,        // id 100, x 7, y 0 flip 3, rect 2, palette 5
        0x00, 0x00, 0x10, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,  // 0 frames, 16 x 8
    };
    // The parts are put first because reading the animation fetches them.
    put(99, resbuild::imageFile(99, indexedPicture({1, 2, 3, 4, 5, 6})));
    put(100, resbuild::imageFile(100, indexedPicture({1, 2, 3, 4, 5, 6})));
    auto sprite = std::dynamic_pointer_cast<SpriteInfo>(parse(file));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getDelay(), 120);
    EXPECT_EQ(sprite->getSeriesNum(), 2);
    EXPECT_EQ(sprite->getSeriesSize(0), 1);
    EXPECT_EQ(sprite->getSeriesSize(1), 0);
    EXPECT_EQ(sprite->getWidth(0), 40);
    EXPECT_EQ(sprite->getHeight(0), 20);
    EXPECT_EQ(sprite->getBaseX_series(0), 3);
    EXPECT_EQ(sprite->getBaseY_series(0), 4);
    // Series numbers are limited: 9 reads series 1.
    EXPECT_EQ(sprite->getWidth(9), 16);
    EXPECT_EQ(Res::getWidth(sprite.get(), 9), 16);
    // -3 clips to series 0, whose height is 20.
    EXPECT_EQ(Res::getHeight(sprite.get(), -3), 20);

    const SpriteFrame& frame = *sprite->getFrames()[0][0];
    ASSERT_EQ(frame.getRefsNum(), 2);
    EXPECT_EQ(frame.getRefsId(0), 99);
    EXPECT_EQ(frame.getRefsX(0), -2);
    EXPECT_EQ(frame.getRefsY(0), 5);
    EXPECT_EQ(frame.getRefsFlip(0), 1);
    // The "whole" and "no palette" markers both read back as -1.
    EXPECT_EQ(frame.getRefIndex(0), -1);
    EXPECT_EQ(frame.getColorIndex(0), -1);
    EXPECT_EQ(frame.getRefsFlip(1), 3);
    EXPECT_EQ(frame.getRefIndex(1), 2);
    EXPECT_EQ(frame.getColorIndex(1), 5);
    // The parts were obtained while reading.
    EXPECT_TRUE(ResManager::getRes(99));
    EXPECT_TRUE(ResManager::getRes(100));
}

TEST_F(ResFileTest, BuilderWritesAnimationsAsReadBack) {
    std::vector<resbuild::Series> series = {
        {32, 16, 16, 16, {{{7, 5, 3, 2, 1, 4}}, {}}},
    };
    auto sprite = std::dynamic_pointer_cast<SpriteInfo>(parse(resbuild::animationFile(6, 80, series)));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getSeriesSize(0), 2);
    const SpriteFrame& frame = *sprite->getFrames()[0][0];
    EXPECT_EQ(frame.getRefsId(0), 7);
    EXPECT_EQ(frame.getRefsX(0), 5);
    EXPECT_EQ(frame.getRefsY(0), 3);
    EXPECT_EQ(frame.getRefsFlip(0), 2);
    EXPECT_EQ(frame.getRefIndex(0), 1);
    EXPECT_EQ(frame.getColorIndex(0), 4);
}

TEST_F(ResFileTest, MeasuresWithoutResourceAreZero) {
    // With no resource, both measures give 0.
    EXPECT_EQ(Res::getWidth(nullptr, 0), 0);
    EXPECT_EQ(Res::getHeight(nullptr, 0), 0);
}

TEST_F(ResFileTest, InFieldIncludesTheEdges) {
    // The screen size is static and set here, so inField measures against 480 x 320.
    SysDef::setScreenW(480);
    SysDef::setScreenH(320);
    // An object counts when it touches the screen-sized field starting at the first two arguments,
    // edges included. 80 + 20 = 100 reaches the field start of 100, while 79 + 20 = 99 falls
    // short. 480 lies on the far edge of 0 + 480, while 481 is past it.
    EXPECT_TRUE(Res::inField(0, 0, 470, 310, 10, 10));
    EXPECT_TRUE(Res::inField(0, 0, 480, 320, 10, 10));
    EXPECT_FALSE(Res::inField(0, 0, 481, 0, 10, 10));
    EXPECT_TRUE(Res::inField(100, 100, 80, 80, 20, 20));
    EXPECT_FALSE(Res::inField(100, 100, 79, 80, 20, 20));
}

}  // namespace
