/*
 * Tests the paint API that scripts reach through one script page: font heights and string widths,
 * the clip, shapes and translucent fills, wrapped text, and a registry of named images. Images are
 * made blank, from encoded bytes or from bundle pictures, can be drawn whole or in part, and can
 * become the drawing target. Each test gets its own temporary bundle folder with a "pics"
 * subfolder as bundle root, and a fresh screen Graphics that BaseRes and BasePaint both draw to,
 * with an 18-size default font. Results are checked by reading screen pixels back, as colours
 * within a tolerance or as regions "inked" away from black. TearDown resets BasePaint and the
 * machine and deletes the bundle folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "classes/engine/api/BasePaint.h"
#include "classes/engine/api/BaseRes.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Image.h"
#include "classes/engine/graphics/Texture2D.h"
#include "classes/engine/vm/NativeBindings.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/api/ScriptCallFixture.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/platform/gfx/PictureWriters.h"

namespace {

using fixtures::near;
using fixtures::Rgba;
using fixtures::screenPixel;
using fixtures::ScriptCalls;

using fixtures::kBlack;
using fixtures::kBlue;
using fixtures::kGreen;
using fixtures::kRed;
using fixtures::kWhite;
using fixtures::kYellow;

constexpr const char* kPage = "scriptPages/PaintCalls";

class PaintApi : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the counter make each folder name unique, both within one run and
        // across runs at the same time.
        static std::atomic<int> counter{0};
        bundle_ = std::filesystem::temp_directory_path() /
                  ("stage-paint-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(bundle_ / "pics");
        OrvelAPI::setBundleRoot(bundle_);
        ScriptCalls::startMachine();

        BasePaint::reset();
        fixtures::resetScreen();
        screen_ = fixtures::makeScreenGraphics();
        // Fonts are made by size; heights in this file run two above the size: 18 gives 20 and 20
        // gives 22.
        defaultFont_ = Font::FontWithSize(18);
        SysDef::setFont(defaultFont_);
        // As the game view's first frame hands them over.
        BaseRes::setGraphics(screen_);
        BasePaint::setGraphics(screen_);
        BasePaint::setFont(defaultFont_);
    }
    void TearDown() override {
        BasePaint::reset();
        PageRunner::resetMachine();
        std::filesystem::remove_all(bundle_);
    }

    static fixtures::ScriptResult call(const char* name, const char* desc,
                                       std::initializer_list<fixtures::ScriptArg> args = {}) {
        return ScriptCalls::call(kPage, name, desc, args);
    }
    // Wraps the bytes as a script byte array, for the [B arguments of fromBytes.
    static Ref<NSBaseArray> bytesOf(const std::vector<uint8_t>& bytes) {
        return NSBaseArray::initWithData(NSBaseArray::Byte, platform::makeBytes(bytes));
    }
    // Does any pixel of the screen rectangle differ from black?
    static bool inked(int x, int y, int w, int h) {
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                if (!near(screenPixel(px, py), kBlack, 40)) return true;
        return false;
    }

    std::filesystem::path bundle_;
    std::shared_ptr<Graphics> screen_;
    std::shared_ptr<Font> defaultFont_;
    platform::ConsoleCapture console_;
};

TEST_F(PaintApi, FontsWidthsAndClipGoThroughTheCurrentTarget) {
    // Asking for a height also makes that size the current target's font.
    EXPECT_EQ(call("fontHeight", "(I)I", {20}).asInt(), 22);
    EXPECT_EQ(screen_->getFont(), Font::FontWithSize(20)) << "the font is given to the current target";
    EXPECT_EQ(call("width", "(Ljava/lang/String;)I", {"Hello"}).asInt(),
              Font::FontWithSize(20)->stringWidth(u"Hello"));
    EXPECT_EQ(call("width", "(Ljava/lang/String;)I", {nullptr}).asInt(), 0);
    // Returns to the size 18 default, whose height is 20.
    EXPECT_EQ(call("defaultFontHeight", "()I").asInt(), 20);
    EXPECT_EQ(screen_->getFont(), defaultFont_);
    // Sizes a script cannot mean are kept in range instead of overflowing the height.
    EXPECT_EQ(call("fontHeight", "(I)I", {0x7FFFFFFF}).asInt(), 1026);
    EXPECT_EQ(call("fontHeight", "(I)I", {-40}).asInt(), 3);

    // Returns the clip it set as x, y, width and height, and the screen target keeps it.
    EXPECT_EQ(call("clip", "(IIII)[I", {5, 6, 7, 8}).ints(), (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(screen_->getClipX(), 5);
    EXPECT_EQ(screen_->getClipHeight(), 8);
}

TEST_F(PaintApi, ShapesAndTranslucentFillOnTheScreen) {
    // The whole screen is opened to the shapes drawn next.
    call("clip", "(IIII)[I", {0, 0, fixtures::kScreenW, fixtures::kScreenH});
    call("shapes", "()V");
    EXPECT_TRUE(near(screenPixel(25, 25), kRed));
    EXPECT_TRUE(inked(39, 18, 3, 4)) << "left edge of the outline";
    EXPECT_FALSE(inked(44, 14, 12, 12)) << "an outline leaves the inside alone";
    EXPECT_TRUE(inked(78, 14, 4, 3)) << "the line";
    // Half the red shows through the half-opaque blue (the blue part depends on the blend
    // state the last picture left).
    const Rgba mixed = screenPixel(15, 15);
    EXPECT_NEAR(mixed[0], 128, 3);
    EXPECT_EQ(mixed[1], 0);
    // Afterwards the colour is the full rgb value, opaque.
    EXPECT_FLOAT_EQ(screen_->getAlpha(), 100);
    EXPECT_FLOAT_EQ(screen_->getB(), 1);
}

TEST_F(PaintApi, FillAlphaRectOpacityTable) {
    struct Case {
        int alpha;
        int expectedRed;  // of the white left
    };
    // Red over white: the green and blue channels show how much white is left.
    const Case cases[] = {{50, 128}, {0, 0}, {100, 0}, {150, 0}, {25, 191}};
    // A white strip 100 wide; each case puts its square 12 further right, 10 wide with a gap of 2.
    BasePaint::setColor(0xFFFFFF);
    BasePaint::fillRect(0, 200, 100, 10);
    int x = 0;
    for (const Case& c : cases) {
        BasePaint::fillAlphaRect(0xFF0000, c.alpha, x, 200, 10, 10);
        EXPECT_TRUE(near(screenPixel(x + 5, 205), {255, c.expectedRed, c.expectedRed, 255}, 3))
            << "alpha " << c.alpha;
        EXPECT_FLOAT_EQ(screen_->getAlpha(), 100) << "the colour is left at rgb";
        x += 12;
    }
}

TEST_F(PaintApi, StringsTakeTheColourAndStartAtTheirTopLeft) {
    // The string is drawn with its top-left corner at (200,100), in yellow.
    call("text", "(Ljava/lang/String;III)V", {"WW", 200, 100, 0xFFFF00});
    const int w = defaultFont_->stringWidth(u"WW");
    EXPECT_TRUE(inked(200, 100, w, defaultFont_->getHeight()));
    EXPECT_FALSE(inked(200 + w + 2, 100, 20, 20));
    EXPECT_FALSE(inked(180, 100, 18, 20)) << "nothing left of x";
    bool yellow = false;
    for (int y = 100; y < 120 && !yellow; ++y)
        for (int x = 200; x < 200 + w && !yellow; ++x)
            yellow = near(screenPixel(x, y), kYellow, 10);
    EXPECT_TRUE(yellow);
    // A null string is only called, showing the call returns without a string.
    call("text", "(Ljava/lang/String;III)V", {nullptr, 0, 0, 0xFFFFFF});
}

TEST_F(PaintApi, WrappedTextDrawsLinesAtTheMarginAndRestoresTheClip) {
    call("clip", "(IIII)[I", {1, 2, 300, 200});
    const int fh = defaultFont_->getHeight();
    const int cd = defaultFont_->stringWidth(u"cd");
    BasePaint::setColor(0xFFFFFF);
    // The arguments are the text, the pen x and y, two more ints, the box width and height, and
    // the line space. With fh the font height, the answer {24 + cd, 10 + fh + 4 + fh} is where the
    // pen stops after "cd", on the second line.
    auto end = call("strRect", "(Ljava/lang/String;IIIIIII)[I", {"ab<br/>cd", 40, 10, 20, 10, 400, 200, 4});
    EXPECT_EQ(end.ints(), (std::vector<int32_t>{20 + 4 + cd, 10 + 2 * fh + 4}));
    EXPECT_TRUE(inked(40, 10, 20, fh)) << "the first line starts at the pen";
    EXPECT_TRUE(inked(24, 10 + fh + 4, cd, fh)) << "the next line starts at the margin";
    EXPECT_FALSE(inked(20, 10 + fh + 4, 3, fh));
    // The clip set before the call is back afterwards.
    EXPECT_EQ(screen_->getClipX(), 1);
    EXPECT_EQ(screen_->getClipWidth(), 300);

    // drawStringRect is the same with line space 2 and answers the last line's bottom.
    auto both =
        call("strRect", "(Ljava/lang/String;IIIIIII)[I", {"one two three four", 0, 250, 0, 250, 60, 60, 2});
    auto bottom =
        call("textRect", "(Ljava/lang/String;IIIIII)I", {"one two three four", 0, 250, 0, 250, 60, 60});
    ASSERT_EQ(both.ints().size(), 2u);
    EXPECT_EQ(bottom.asInt(), both.ints()[1]);
    // A single line would end at 250 + fh; a bottom further down shows the words wrapped within
    // the width of 60.
    EXPECT_GT(bottom.asInt(), 250 + fh) << "the text wraps";
}

TEST_F(PaintApi, WrappedTextIsCutByTheBoxTwoPixelsShorter) {
    BasePaint::setColor(0xFFFFFF);
    // A box 5 pixels high: the clip is 3 pixels high, so nothing below y 103 is drawn.
    BasePaint::drawStrRect(ScriptString::fromUtf8("WWW").get(), 300, 100, 300, 100, 100, 5, 2);
    // Ink would begin at 100 + 3 = 103, so that band stays black.
    EXPECT_FALSE(inked(300, 103, 60, 20));
}

TEST_F(PaintApi, WrappedTextInABoxTooNarrowForOneCharacterEnds) {
    const int fh = defaultFont_->getHeight();
    // A box 1 pixel wide is narrower than any character, yet the call still returns with an
    // answer.
    auto end = call("strRect", "(Ljava/lang/String;IIIIIII)[I", {"abc", 0, 0, 0, 0, 1, 300, 0});
    ASSERT_EQ(end.ints().size(), 2u);
    EXPECT_EQ(end.ints()[1], 3 * (fh + 0) - 0) << "one character per line";
}

TEST_F(PaintApi, ImageRegistryTable) {
    // createImage answers true when it made nothing.
    EXPECT_FALSE(call("blank", "(Ljava/lang/String;IIZ)Z", {"a", 30, 20, 1}).asInt());
    EXPECT_TRUE(call("blank", "(Ljava/lang/String;IIZ)Z", {"a", 50, 50, 0}).asInt());
    EXPECT_EQ(call("imageWidth", "(Ljava/lang/String;)I", {"a"}).asInt(), 30) << "the first image is kept";
    EXPECT_EQ(call("imageHeight", "(Ljava/lang/String;)I", {"a"}).asInt(), 20);
    EXPECT_TRUE(call("exists", "(Ljava/lang/String;)Z", {"a"}).asInt());

    // A null byte array registers nothing, and a name already taken is refused in the same way.
    EXPECT_TRUE(call("fromBytes", "(Ljava/lang/String;[B)Z", {"b", nullptr}).asInt()) << "no bytes";
    EXPECT_FALSE(call("exists", "(Ljava/lang/String;)Z", {"b"}).asInt());
    EXPECT_TRUE(call("fromBytes", "(Ljava/lang/String;[B)Z", {"a", bytesOf({1, 2})}).asInt()) << "name taken";

    // Three bytes no decoder accepts give the console message and a registered image of size 0.
    EXPECT_FALSE(call("fromBytes", "(Ljava/lang/String;[B)Z", {"bad", bytesOf({1, 2, 3})}).asInt());
    EXPECT_TRUE(console_.contains("字节流构建图片错误！"));
    EXPECT_TRUE(call("exists", "(Ljava/lang/String;)Z", {"bad"}).asInt());
    EXPECT_EQ(call("imageWidth", "(Ljava/lang/String;)I", {"bad"}).asInt(), 0);

    // A 6 by 4 picture, all channels 255.
    auto png = fixtures::encodeRgba(6, 4, std::vector<uint8_t>(6 * 4 * 4, 255));
    EXPECT_FALSE(call("fromBytes", "(Ljava/lang/String;[B)Z", {"png", bytesOf(png)}).asInt());
    EXPECT_EQ(call("imageWidth", "(Ljava/lang/String;)I", {"png"}).asInt(), 6);
    EXPECT_EQ(call("imageHeight", "(Ljava/lang/String;)I", {"png"}).asInt(), 4);

    // clear removes the name from the registry.
    call("clear", "(Ljava/lang/String;)V", {"png"});
    EXPECT_FALSE(call("exists", "(Ljava/lang/String;)Z", {"png"}).asInt());

    // Absent names (and null) do nothing and answer 0 or false.
    for (fixtures::ScriptArg name : {fixtures::ScriptArg("none"), fixtures::ScriptArg(nullptr)}) {
        EXPECT_EQ(call("imageWidth", "(Ljava/lang/String;)I", {name}).asInt(), 0);
        EXPECT_EQ(call("imageHeight", "(Ljava/lang/String;)I", {name}).asInt(), 0);
        EXPECT_FALSE(call("exists", "(Ljava/lang/String;)Z", {name}).asInt());
        EXPECT_FALSE(call("draw", "(Ljava/lang/String;III)Z", {name, 0, 0, 0}).asInt());
        EXPECT_FALSE(call("drawPart", "(Ljava/lang/String;IIIIIII)Z", {name, 0, 0, 1, 1, 0, 0, 0}).asInt());
        call("target", "(Ljava/lang/String;)V", {name});
        // A target with an unknown name leaves the screen as the current target.
        EXPECT_EQ(BasePaint::getCurGraphics(), screen_);
        call("dropTarget", "(Ljava/lang/String;)V", {name});
        call("clear", "(Ljava/lang/String;)V", {name});
    }
    // A null name makes nothing.
    EXPECT_TRUE(call("blank", "(Ljava/lang/String;IIZ)Z", {nullptr, 4, 4, 1}).asInt());
    // Sizes no texture can have make an image of size 0.
    EXPECT_FALSE(call("blank", "(Ljava/lang/String;IIZ)Z", {"huge", -5, 1 << 30, 1}).asInt());
    EXPECT_EQ(call("imageWidth", "(Ljava/lang/String;)I", {"huge"}).asInt(), 0);
    // An image of size 0 can be made the target: what is drawn into it goes nowhere.
    call("paintInto", "(Ljava/lang/String;I)V", {"huge", 0xFF0000});
    EXPECT_EQ(BasePaint::getCurGraphics(), screen_);
    EXPECT_FALSE(inked(0, 0, 8, 8));
    // The draw call answers true because the name exists, though nothing appears.
    EXPECT_TRUE(call("draw", "(Ljava/lang/String;III)Z", {"huge", 0, 0, 0}).asInt());
    EXPECT_FALSE(inked(0, 0, 8, 8));
}

// JPEG and GIF bytes draw through createImage as PNG bytes do, each in a texture of the
// format for pictures from bytes (1 with alpha, else 4, grey pictures too), also when
// nothing follows their last row (a JPEG without its end marker, a GIF without its blocks'
// terminator and trailer); bytes that stop before the last row and a GIF claiming a huge
// screen give the message and an image of size 0.
TEST_F(PaintApi, JpegAndGifBytesDraw) {
    BasePaint::setColor(0x808080);
    BasePaint::fillRect(0, 0, 480, 320);  // a grey ground, seen through clear pixels
    const Rgba grey{128, 128, 128, 255};
    const std::vector<uint8_t>& palette = fixtures::kFourColours;
    // In this frame index 3 comes out clear, so the grey shows at (3,0) and (0,1), while indices
    // 0, 1 and 2 come out red, green and blue, as the probes check.
    fixtures::GifFrame clear{0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, {}, 3, false};
    // Two all-red and all-green frames; the probes find red, so the first frame is the one drawn.
    fixtures::GifFrame red{0, 0, 2, 2, {0, 0, 0, 0}, {}, -1, false},
        green{0, 0, 2, 2, {1, 1, 1, 1}, {}, -1, false};
    struct Probe {
        int x, y;
        Rgba colour;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // The tolerance is 24 for the lossy JPEGs and 0 for the GIFs, whose colours come through
        // exactly.
        int x, width, height, format, tolerance;  // drawn at (x, 0)
        std::vector<Probe> probes;                // relative to the picture's top-left corner
    };
    const auto photo = fixtures::encodeJpegRgb(32, 32, fixtures::quadrantPixels(32, 32));
    const auto greyPhoto = fixtures::encodeGreyHalvesJpeg(32, 8, 40, 200);
    const auto clearGif = fixtures::encodeGif({4, 2, palette, {clear}});
    const auto animatedGif = fixtures::encodeGif({2, 2, palette, {red, green}});
    // Drops the last n bytes, so the cases can lose their endings.
    const auto withoutLast = [](const std::vector<uint8_t>& bytes, size_t n) {
        return std::vector<uint8_t>(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(n));
    };
    // The JPEG ends with its end marker, so dropping two bytes removes that marker and leaves the
    // rows whole.
    ASSERT_EQ(photo[photo.size() - 1], 0xD9);
    ASSERT_EQ(clearGif[clearGif.size() - 2], 0);
    const Rgba dark{40, 40, 40, 255}, light{200, 200, 200, 255};
    // clang-format off
    const Case cases[] = {
        {"photo", photo, 0, 32, 32, 4, 24, {{8, 8, kRed}, {24, 8, kGreen}, {8, 24, kBlue}, {24, 24, kWhite}}},
        {"greyPhoto", greyPhoto, 40, 32, 8, 4, 12, {{4, 4, dark}, {28, 4, light}}},
        {"clearGif", clearGif, 80, 4, 2, 1, 0, {{0, 0, kRed}, {1, 0, kGreen}, {3, 0, grey}, {0, 1, grey}, {3, 1, kRed}}},
        {"animatedGif", animatedGif, 90, 2, 2, 4, 0, {{0, 0, kRed}, {1, 1, kRed}}},
        {"photoWithoutEnd", withoutLast(photo, 2), 100, 32, 32, 4, 24,
         {{8, 8, kRed}, {24, 8, kGreen}, {8, 24, kBlue}, {24, 24, kWhite}}},
        {"gifWithoutEnd", withoutLast(clearGif, 2), 140, 4, 2, 1, 0, {{0, 0, kRed}, {2, 0, kBlue}, {3, 0, grey}, {3, 1, kRed}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(call("fromBytes", "(Ljava/lang/String;[B)Z", {c.name, bytesOf(c.bytes)}).asInt());
        EXPECT_EQ(call("imageWidth", "(Ljava/lang/String;)I", {c.name}).asInt(), c.width);
        EXPECT_EQ(call("imageHeight", "(Ljava/lang/String;)I", {c.name}).asInt(), c.height);
        // Looks the image up by name to check its texture's pixel format directly.
        auto image = BasePaint::getImage(ScriptString::fromUtf8(c.name)->text());
        ASSERT_TRUE(image && image->getTexture());
        EXPECT_EQ(image->getTexture()->pixelFormat(), c.format);
        EXPECT_TRUE(call("draw", "(Ljava/lang/String;III)Z", {c.name, c.x, 0, 0}).asInt());
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(screenPixel(c.x + p.x, p.y), p.colour, c.tolerance))
                << "at " << p.x << ", " << p.y;
    }
    // None of the good cases printed the error message.
    EXPECT_FALSE(console_.contains("字节流构建图片错误！"));

    // Half the JPEG: its rows stop partway.
    const std::vector<uint8_t> cut(photo.begin(),
                                   photo.begin() + static_cast<std::ptrdiff_t>(photo.size() / 2));
    // The GIF's frame data: a block from byte 36 (after the 13-byte head, the 4 colours and
    // the frame's descriptor and code size); one byte of it is kept.
    const auto opaqueGif =
        fixtures::encodeGif({4, 2, palette, {{0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, {}, -1, false}}});
    // 13 bytes of head plus 4 colours of 3 bytes put the frame descriptor at byte 25; its 10 bytes
    // and the code size bring the data block to byte 36.
    ASSERT_EQ(opaqueGif[25], 0x2C);
    // The block claims more than one byte, so cutting at 38 keeps its length byte and a single
    // byte of data.
    ASSERT_GT(opaqueGif[36], 1);
    for (const auto& [name, bytes] :
         {std::pair{"cutPhoto", cut}, std::pair{"photoCutInItsRows", withoutLast(photo, 8)},
          std::pair{"gifCutInItsRows", std::vector<uint8_t>(opaqueGif.begin(), opaqueGif.begin() + 38)},
          std::pair{"bomb", fixtures::encodeGif({65535, 65535, palette, {red}})}}) {
        SCOPED_TRACE(name);
        console_.clear();
        EXPECT_FALSE(call("fromBytes", "(Ljava/lang/String;[B)Z", {name, bytesOf(bytes)}).asInt());
        EXPECT_TRUE(console_.contains("字节流构建图片错误！"));
        EXPECT_EQ(call("imageWidth", "(Ljava/lang/String;)I", {name}).asInt(), 0);
    }
}

TEST_F(PaintApi, NewImageLooksUpBundlePicturesByPath) {
    fixtures::writeFile((bundle_ / "pics" / "hero.png").string(),
                        fixtures::encodeRgb(16, 16, fixtures::quadrantPixels(16, 16)));
    fixtures::writeFile((bundle_ / "top.png").string(),
                        fixtures::encodeRgb(8, 2, std::vector<uint8_t>(64, 0)));
    // Written beside the bundle folder, not in it, for the "../outside" case to reach for.
    fixtures::writeFile((std::filesystem::path(bundle_).parent_path() / "outside.png").string(),
                        fixtures::encodeRgb(8, 8, std::vector<uint8_t>(256, 0)));

    struct Case {
        const char* path;
        int width;
    };
    const Case cases[] = {
        {"pics/hero", 16},    // ".png" added, looked up in the folder
        {"top.png", 8},       // already ends with ".png", at the top
        {"top", 8},           // the same file under another name
        {"pics/missing", 0},  // missing: an image of size 0
        {"../outside", 0},    // outside the bundle: refused
        {"/tmp/outside", 0},  // absolute: inside the bundle, "/tmp/outside.png" is missing
    };
    for (const Case& c : cases) {
        call("picture", "(Ljava/lang/String;)V", {c.path});
        EXPECT_TRUE(call("exists", "(Ljava/lang/String;)Z", {c.path}).asInt()) << c.path;
        EXPECT_EQ(call("imageWidth", "(Ljava/lang/String;)I", {c.path}).asInt(), c.width) << c.path;
    }
    // Refusing "../outside" logs this message.
    EXPECT_TRUE(console_.contains("leaves the bundle"));

    // Registered once: a second newImage under the path changes nothing.
    std::shared_ptr<Image> first = BasePaint::getImage(u"pics/hero");
    call("picture", "(Ljava/lang/String;)V", {"pics/hero"});
    EXPECT_EQ(BasePaint::getImage(u"pics/hero"), first);

    // Drawn whole with a flip, and in part.
    EXPECT_TRUE(call("draw", "(Ljava/lang/String;III)Z", {"pics/hero", 300, 200, 2}).asInt());
    EXPECT_TRUE(near(screenPixel(304, 204), kGreen, 0)) << "left to right: green top-left";
    EXPECT_TRUE(near(screenPixel(311, 211), kBlue, 0));
    // Copies the 8 by 8 part at (0,8), the bottom-left quadrant, to (400,200); x 409 lies past its
    // width and stays black.
    EXPECT_TRUE(
        call("drawPart", "(Ljava/lang/String;IIIIIII)Z", {"pics/hero", 0, 8, 8, 8, 0, 400, 200}).asInt());
    EXPECT_TRUE(near(screenPixel(403, 203), kBlue, 0)) << "the bottom-left quadrant alone";
    EXPECT_TRUE(near(screenPixel(409, 203), kBlack, 0));
}

TEST_F(PaintApi, DrawingIntoAnImageThenOntoTheScreen) {
    EXPECT_FALSE(call("blank", "(Ljava/lang/String;IIZ)Z", {"canvas", 8, 8, 1}).asInt());
    // Making the image the target moves both BasePaint and BaseRes onto the image's Graphics.
    call("target", "(Ljava/lang/String;)V", {"canvas"});
    ASSERT_NE(BasePaint::getCurGraphics(), screen_);
    EXPECT_EQ(BaseRes::getGraphics(), BasePaint::getCurGraphics()) << "the resource API follows";
    EXPECT_EQ(BasePaint::getCurGraphics()->getFont(), defaultFont_) << "the image's target takes the font";
    // Red top half, green bottom half, drawn in the image's script coordinates.
    BasePaint::setColor(0xFF0000);
    BasePaint::fillRect(0, 0, 8, 4);
    BasePaint::setColor(0x00FF00);
    BasePaint::fillRect(0, 4, 8, 4);
    // The fills went into the image, so the screen is still black there.
    EXPECT_FALSE(inked(0, 0, 8, 8)) << "nothing reaches the screen";
    call("screen", "()V");
    EXPECT_EQ(BasePaint::getCurGraphics(), screen_);
    EXPECT_EQ(BaseRes::getGraphics(), screen_);

    EXPECT_TRUE(call("draw", "(Ljava/lang/String;III)Z", {"canvas", 50, 250, 0}).asInt());
    // Drawn at (50,250): y 251 falls in the red top half and y 256 in the green bottom half.
    EXPECT_TRUE(near(screenPixel(53, 251), kRed, 2)) << "the image reads upright";
    EXPECT_TRUE(near(screenPixel(53, 256), kGreen, 2));

    // After paintInto with blue, the top reads blue while the bottom still reads green, so the
    // earlier drawing is not wiped.
    call("paintInto", "(Ljava/lang/String;I)V", {"canvas", 0x0000FF});
    EXPECT_TRUE(call("draw", "(Ljava/lang/String;III)Z", {"canvas", 70, 250, 0}).asInt());
    EXPECT_TRUE(near(screenPixel(71, 251), kBlue, 2));
    EXPECT_TRUE(near(screenPixel(76, 256), kGreen, 2));

    // A target dropped or an image cleared while current stays current and harmless.
    call("target", "(Ljava/lang/String;)V", {"canvas"});
    std::shared_ptr<Graphics> held = BasePaint::getCurGraphics();
    call("dropTarget", "(Ljava/lang/String;)V", {"canvas"});
    call("clear", "(Ljava/lang/String;)V", {"canvas"});
    EXPECT_EQ(BasePaint::getCurGraphics(), held);
    // This fill goes into the held target, so nothing reaches the screen.
    BasePaint::fillRect(0, 0, 8, 8);
    call("screen", "()V");
    EXPECT_FALSE(inked(0, 0, 8, 8));
}

TEST_F(PaintApi, UnknownCodeInTheRangePopsNothing) {
    // The pushed 7 is the only value on the stack when the unknown code is invoked.
    PageRunner::pushInt(7);
    // The call answers false and takes nothing off the stack, as the top check shows; pop then
    // removes the 7.
    EXPECT_FALSE(NativeBindings::invokeFromStack(277, "()V"));
    EXPECT_EQ(PageRunner::stack().top(), 1);
    PageRunner::pop();
}

}  // namespace
