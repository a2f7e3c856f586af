/*
 * Tests drawing through Graphics onto the shared screen and onto image targets. The results are
 * read back as pixels through the fixtures in GLTestEnvironment. Each test starts from a cleared
 * screen with a fresh screen Graphics bound. The tests cover colour parsing, flips, y conversion
 * per target, clipping, blending, text and glyph atlases, and gathered (batched) drawing. They
 * also cover GL names that are reused or released on another thread, and inputs that are broken,
 * empty or out of range.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/core/OvDataOutputStream.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Image.h"
#include "classes/engine/graphics/Texture2D.h"
#include "platform/foundation/Console.h"
#include "platform/gl/GLReleaseQueue.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/classes/engine/graphics/PngWriter.h"

namespace {

using fixtures::kScreenH;
using fixtures::near;
using fixtures::Rgba;
using fixtures::screenPixel;

using fixtures::kBlack;
using fixtures::kBlue;
using fixtures::kGreen;
using fixtures::kRed;
using fixtures::kWhite;
using fixtures::kYellow;

// Image::ImageWithStream reads every byte still unread in the stream, as
// PicturesFromAStreamTakeEverythingStillUnread checks.
std::shared_ptr<Image> imageFromPng(const std::vector<uint8_t>& png) {
    OvDataInputStream in(std::make_shared<platform::Bytes>(png));
    return Image::ImageWithStream(in);
}

// A 32 x 16 opaque picture: the left 16 x 16 square is split into quadrants (red, green
// over blue, white), the right half is yellow.
std::shared_ptr<Image> quadrantSheet() {
    // Each source row is 16 pixels of 4 bytes, so it is 64 bytes long. Each row is copied and then
    // followed by 16 yellow pixels, which gives 32-pixel rows. The result is encoded as an opaque
    // RGB PNG, which the test below expects to load as an RGB565 texture.
    std::vector<uint8_t> rgba = fixtures::quadrantPixels(16, 16);
    std::vector<uint8_t> sheet;
    for (int y = 0; y < 16; ++y) {
        sheet.insert(sheet.end(), rgba.begin() + y * 64, rgba.begin() + (y + 1) * 64);
        for (int x = 0; x < 16; ++x)
            sheet.insert(sheet.end(), {255, 255, 0, 255});
    }
    return imageFromPng(fixtures::encodeRgb(32, 16, sheet));
}

// Quadrant colours (top-left, top-right, bottom-left, bottom-right) of the square drawn with a flip.
struct FlipCase {
    int flip;
    Rgba topLeft, topRight, bottomLeft, bottomRight;
};
// Flip 1 swaps top and bottom, flip 2 swaps left and right, and flip 3 does both. Flip 7 lies
// outside that range and is expected to look exactly like flip 0.
const FlipCase kFlips[] = {
    {0, kRed, kGreen, kBlue, kWhite}, {1, kBlue, kWhite, kRed, kGreen},  // upside down
    {2, kGreen, kRed, kWhite, kBlue},                                    // left to right
    {3, kWhite, kBlue, kGreen, kRed},                                    // both
    {7, kRed, kGreen, kBlue, kWhite},                                    // outside 0-3: drawn as 0
};

// Offsets 4 and 11 fall inside each 8 x 8 quadrant. The corner samples and the two pixels just
// past the right and bottom edges pin down the square's exact placement against the black left by
// resetScreen.
void expectQuadrants(int x, int y, const FlipCase& c) {
    SCOPED_TRACE("flip " + std::to_string(c.flip));
    EXPECT_TRUE(near(screenPixel(x + 4, y + 4), c.topLeft, 0));
    EXPECT_TRUE(near(screenPixel(x + 11, y + 4), c.topRight, 0));
    EXPECT_TRUE(near(screenPixel(x + 4, y + 11), c.bottomLeft, 0));
    EXPECT_TRUE(near(screenPixel(x + 11, y + 11), c.bottomRight, 0));
    // Exact edges: the square covers 16 x 16 pixels and nothing beside it.
    EXPECT_TRUE(near(screenPixel(x, y), c.topLeft, 0));
    EXPECT_TRUE(near(screenPixel(x + 15, y + 15), c.bottomRight, 0));
    EXPECT_TRUE(near(screenPixel(x + 16, y + 4), kBlack, 0));
    EXPECT_TRUE(near(screenPixel(x + 4, y + 16), kBlack, 0));
}

// resetScreen runs before the Graphics is made, so the new screen target starts from the cleared
// screen and the layout's drawing state.
class GraphicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixtures::resetScreen();
        screen = fixtures::makeScreenGraphics();
    }
    std::shared_ptr<Graphics> screen;
};

// The top byte is an opacity in percent: 0 counts as 100, 0x32 gives 50, and 0x01 gives 1. The
// lower three bytes are divided by 255.
TEST_F(GraphicsTest, SetColorReadsOpacityFromTheTopByte) {
    struct Case {
        uint32_t colour;
        float alpha, r, g, b;
    } cases[] = {
        {0x00FF0000, 100, 1, 0, 0},  // top byte 0: fully opaque
        {0x32000000, 50, 0, 0, 0},
        {0xC8000080, 100, 0, 0, 128 / 255.0f},  // 200 (negative) capped at 100
        {0x01336699, 1, 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f},
        {0x64FFFFFF, 100, 1, 1, 1},
    };
    for (auto c : cases) {
        // The cast makes colours with the top bit set negative, like 0xC8000080 in the cases
        // above.
        screen->setColor(static_cast<int32_t>(c.colour));
        EXPECT_FLOAT_EQ(screen->getAlpha(), c.alpha) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(screen->getR(), c.r);
        EXPECT_FLOAT_EQ(screen->getG(), c.g);
        EXPECT_FLOAT_EQ(screen->getB(), c.b);
    }
}

TEST_F(GraphicsTest, SubRectanglesWithEachFlipOnTheScreen) {
    auto sheet = quadrantSheet();
    ASSERT_EQ(sheet->getWidth(), 32);
    ASSERT_EQ(sheet->getTexture()->pixelFormat(), kTexture2DPixelFormat_RGB565);
    // The squares are 16 wide and spaced 40 apart, so the black gaps between them let
    // expectQuadrants check the edges.
    int x = 10;
    for (const FlipCase& c : kFlips) {
        screen->drawRegion(sheet.get(), 0, 0, 16, 16, c.flip, x, 30, 0);
        expectQuadrants(x, 30, c);
        x += 40;
    }
    // One quadrant as its own sub-rectangle.
    screen->drawRegion(sheet.get(), 8, 0, 8, 8, 0, 10, 100, 0);
    EXPECT_TRUE(near(screenPixel(10, 100), kGreen, 0));
    EXPECT_TRUE(near(screenPixel(17, 107), kGreen, 0));
    EXPECT_TRUE(near(screenPixel(18, 100), kBlack, 0));
    screen->drawImage(sheet.get(), 100, 100, 20);
    EXPECT_TRUE(near(screenPixel(100, 100), kRed, 0));
    // Pixel (131, 115) is the last column and row of the 32 x 16 sheet drawn at (100, 100), which
    // lies in the yellow half.
    EXPECT_TRUE(near(screenPixel(131, 115), kYellow, 0));
}

// A fresh target is made for each flip. The square is drawn into it at (3, 5), and the target is
// drawn to the screen at (x, 150), so the square should appear at (x + 3, 155) the right way up.
TEST_F(GraphicsTest, SubRectanglesWithEachFlipReadUprightThroughAnImageTarget) {
    auto sheet = quadrantSheet();
    int x = 10;
    for (const FlipCase& c : kFlips) {
        // 40 x 24 lies in a 64 x 32 texture: the target's viewport covers only the picture.
        auto target = Image::ImageWithSize(40, 24, true);
        auto g = target->getGraphics();
        ASSERT_TRUE(g->isDrawable());
        g->bindSelfBuffer();
        g->drawRegion(sheet.get(), 0, 0, 16, 16, c.flip, 3, 5, 0);
        // The screen must be bound again before drawing the target onto it; otherwise the draw
        // would go into the target.
        screen->bindSelfBuffer();
        screen->drawImage(target.get(), x, 150, 0);
        expectQuadrants(x + 3, 155, c);
        x += 50;
    }
}

// fillRect(10, 20, 30, 40) covers columns 10 to 39 and script rows 20 to 59. On the screen that is
// GL y from 320 - 20 - 40 = 260 up to 300.
TEST_F(GraphicsTest, FilledRectanglesConvertYPerTarget) {
    screen->setColor(0xFF0000);
    screen->fillRect(10, 20, 30, 40);
    // On the 320-high screen: GL y 260 to 300, that is script rows 20 to 59.
    auto column = platform::readFramebufferRGBA(fixtures::GLTestEnvironment::screen().framebuffer(), 20, 255,
                                                1, 50, platform::RowOrder::bottomFirst);
    // The column is read from GL y 255, bottom row first, so GL y maps to index (glY - 255) * 4,
    // which is the red byte.
    for (int glY = 255; glY < 305; ++glY) {
        const bool inside = glY >= 260 && glY < 300;
        EXPECT_EQ(column[static_cast<size_t>(glY - 255) * 4], inside ? 255 : 0) << "GL y " << glY;
    }
    EXPECT_EQ(screenPixel(9, 30)[0], 0);
    EXPECT_EQ(screenPixel(10, 30)[0], 255);
    EXPECT_EQ(screenPixel(39, 30)[0], 255);
    EXPECT_EQ(screenPixel(40, 30)[0], 0);

    // On an image target, script y and GL y match, so the same fill lands on GL rows 20 to 59.
    // Index * 4 + 1 is the green byte.
    auto image = Image::ImageWithSize(64, 64, true);
    auto g = image->getGraphics();
    g->bindSelfBuffer();
    g->setColor(0x00FF00);
    g->fillRect(10, 20, 30, 40);
    // On an image target: GL y 20 to 60 of its framebuffer.
    auto stored =
        platform::readFramebufferRGBA(g->getFramebuffer(), 20, 0, 1, 64, platform::RowOrder::bottomFirst);
    for (int glY = 0; glY < 64; ++glY) {
        const bool inside = glY >= 20 && glY < 60;
        EXPECT_EQ(stored[static_cast<size_t>(glY) * 4 + 1], inside ? 255 : 0) << "GL y " << glY;
    }
}

TEST_F(GraphicsTest, OutlinesAndLinesAreOpaqueInTheColour) {
    screen->setColor(0x320000FF);  // 50% blue: only fills use the opacity
    screen->drawRect(50, 50, 20, 10);
    screen->drawLine(100, 80, 140, 80);
    // hit looks for a full-blue pixel anywhere in a small box. This allows a pixel of slack in
    // where lines are rasterised. A full 255 blue also shows that the 50% opacity was ignored.
    auto hit = [](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (screenPixel(x, y)[2] == 255) return true;
        return false;
    };
    EXPECT_TRUE(hit(59, 49, 61, 51)) << "top edge";
    EXPECT_TRUE(hit(49, 54, 51, 56)) << "left edge";
    // This box lies inside the 20 x 10 outline at (50, 50) and clear of its edges, so any blue
    // found here would mean the outline was filled.
    EXPECT_FALSE(hit(55, 53, 65, 57)) << "an outline is not filled";
    EXPECT_TRUE(hit(119, 79, 121, 81)) << "line";
    GLfloat colour[4];
    // Drawing outlines and lines must leave the GL current colour at opaque white.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_FLOAT_EQ(colour[3], 1) << "white again afterwards";
}

TEST_F(GraphicsTest, ClipConvertsToTheScissorBoxOfTheBoundTarget) {
    GLint box[4];
    screen->setClip(0, 0, 100, 50);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // The screen scissor y is 320 - 0 - 50 = 270. getClipY and getClipHeight still report script
    // coordinates.
    EXPECT_EQ((std::vector<GLint>(box, box + 4)), (std::vector<GLint>{0, 270, 100, 50}));
    EXPECT_EQ(screen->getClipY(), 0);
    EXPECT_EQ(screen->getClipHeight(), 50);

    screen->setColor(0xFFFFFF);
    screen->fillRect(0, 0, 200, 200);
    EXPECT_TRUE(near(screenPixel(99, 49), kWhite, 0));
    // With the clip at 100 x 50, column 100 and row 50 are the first pixels outside it, so the 200
    // x 200 white fill must not reach them.
    EXPECT_TRUE(near(screenPixel(100, 10), kBlack, 0));
    EXPECT_TRUE(near(screenPixel(10, 50), kBlack, 0));

    auto image = Image::ImageWithSize(128, 128, true);
    auto g = image->getGraphics();
    g->bindSelfBuffer();
    // Binding an image target applies that target's own clip, here the full 128 x 128, with no y
    // flip.
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::vector<GLint>(box, box + 4)), (std::vector<GLint>{0, 0, 128, 128}))
        << "the image's own clip";
    g->setClip(0, 0, 100, 50);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::vector<GLint>(box, box + 4)), (std::vector<GLint>{0, 0, 100, 50}));
    // Binding the screen again re-applies the screen's own clip.
    screen->bindSelfBuffer();
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::vector<GLint>(box, box + 4)), (std::vector<GLint>{0, 270, 100, 50}));
}

TEST_F(GraphicsTest, BindingTheBoundTargetAgainReappliesNothing) {
    // The fixture's SetUp already bound the screen. So if bindSelfBuffer touched the viewport, the
    // 1 x 1 viewport set below would not survive.
    EXPECT_EQ(Graphics::boundFramebuffer(), screen->getFramebuffer());
    glViewport(0, 0, 1, 1);
    screen->bindSelfBuffer();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1);
}

TEST_F(GraphicsTest, FillOpacityAndBlendingDependOnWhatWasDrawnBefore) {
    // From the layout the blending is for premultiplied colours: a 50% fill shows at full strength.
    screen->setColor(0x32FF0000);
    screen->fillRect(0, 0, 10, 10);
    EXPECT_TRUE(near(screenPixel(5, 5), kRed, 1));
    // After any picture the blending is SRC_ALPHA: the same fill shows at half strength.
    auto picture = Image::ImageWithSize(4, 4, true);
    // The blank picture is drawn only because drawing any picture changes the blending.
    screen->drawImage(picture.get(), 100, 100, 0);
    screen->fillRect(20, 0, 10, 10);
    // With SRC_ALPHA over opaque black, red comes out as 255 × 0.5 ≈ 128. Alpha comes out as 0.5 ×
    // 0.5 + 1 × 0.5 = 0.75 of 255, which is 191.
    EXPECT_TRUE(near(screenPixel(25, 5), {128, 0, 0, 191}, 2));
}

// Flat colours are drawn through a white texture: for every opacity, under either blending
// and over pictures, a fill gives exactly the pixels of the untextured drawing it stands for.
TEST_F(GraphicsTest, FlatColoursGiveThePixelsOfUntexturedDrawing) {
    // This draws the same rectangle straight through GL with texturing off, as the reference for
    // the textured fill. It flips y by kScreenH and divides the top byte by 100. Because it does
    // not treat 0 as opaque, every colour tested has a non-zero top byte. Texturing and white are
    // restored afterwards, so later Graphics draws start as they expect.
    auto untexturedFill = [](uint32_t colour, int x, int y, int w, int h) {
        const GLshort corners[8] = {static_cast<GLshort>(x),     static_cast<GLshort>(kScreenH - y),
                                    static_cast<GLshort>(x),     static_cast<GLshort>(kScreenH - y - h),
                                    static_cast<GLshort>(x + w), static_cast<GLshort>(kScreenH - y - h),
                                    static_cast<GLshort>(x + w), static_cast<GLshort>(kScreenH - y)};
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glColor4f(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                  static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 100.0f);
        glVertexPointer(2, GL_SHORT, 0, corners);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glColor4f(1, 1, 1, 1);
    };
    auto picture = imageFromPng(fixtures::encodeRgba(2, 1, {0, 0, 255, 128, 0, 255, 40, 200}));
    const uint32_t colours[] = {0x64FF8000, 0x32406080, 0x19FFFFFF, 0x01123456, 0x63ABCDEF, 0x02FF0000};
    for (bool afterPicture : {false, true}) {
        for (size_t i = 0; i < std::size(colours); ++i) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << colours[i] << (afterPicture ? " after a picture" : ""));
            // Each colour gets its own 12-pixel band. The pass after a picture is moved down by
            // 100 so it does not overlap the first pass.
            const int y = static_cast<int>(i) * 12 + (afterPicture ? 100 : 0);
            // The same ground under both: grey, with a small translucent picture over it.
            for (int x : {10, 40}) {
                screen->setColor(0x64808080);
                screen->fillRect(x, y, 20, 10);
                if (afterPicture) screen->drawRegion(picture.get(), 0, 0, 2, 1, 0, x, y, 0);
            }
            screen->setColor(colours[i]);
            screen->fillRect(10, y, 20, 10);
            untexturedFill(colours[i], 40, y, 20, 10);
            // The samples cover corners, edges and the inside of the fill, and both columns must
            // match exactly with a tolerance of 0.
            for (int dx : {0, 1, 5, 19}) {
                for (int dy : {0, 4, 9})
                    EXPECT_TRUE(near(screenPixel(10 + dx, y + dy), screenPixel(40 + dx, y + dy), 0))
                        << dx << "," << dy;
            }
        }
    }
}

// An opaque fill of the whole screen is made as a clear: every pixel takes exactly the colour a
// drawn fill gives. A fill that covers less of the screen (under a transform or a clip), a
// translucent one and one filling a whole image stay what a drawn fill makes them: the image's
// texture beyond its picture is left as it was.
TEST_F(GraphicsTest, OpaqueFillsOfTheWholeTargetGiveTheFilledPixels) {
    using fixtures::kScreenW;
    // every 4-byte pixel must equal colour; an empty vector passes.
    auto everyPixelIs = [](const std::vector<uint8_t>& bytes, const Rgba& colour) {
        for (size_t i = 0; i < bytes.size(); i += 4) {
            if (!std::equal(colour.begin(), colour.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i)))
                return false;
        }
        return true;
    };
    // Each of these colours is opaque: the top byte is 0, 0x64 (100) or 0xFF, which reads as full
    // opacity like 0xC8 in the colour test.
    for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x123456u, 0xFF80FF01u, 0x64ABCDEFu}) {
        SCOPED_TRACE(testing::Message() << std::hex << colour);
        fixtures::resetScreen();
        screen->setColor(colour);
        // The small fill goes through ordinary drawing. Its pixel is the value that the clear of
        // the whole screen must reproduce exactly.
        screen->fillRect(10, 10, 4, 4);  // drawn: the reference pixel
        const Rgba drawn = screenPixel(11, 11);
        screen->fillRect(0, 0, kScreenW, kScreenH);
        EXPECT_TRUE(everyPixelIs(fixtures::screenBytes(), drawn));
        screen->setColor(0);
        // The width 480 + 65536 + 9 wraps to 489, so the fill runs from -5 to 484 and still covers
        // every column from 0 to 479.
        screen->fillRect(-5, -7, kScreenW + 65536 + 9, kScreenH + 20);  // beyond, and wrapping
        EXPECT_TRUE(everyPixelIs(fixtures::screenBytes(), kBlack));
    }

    // Less than the whole target: a scaled transform, then a clip.
    fixtures::resetScreen();
    screen->setColor(0xFF0000);
    glMatrixMode(GL_MODELVIEW);
    // Scaling about the GL origin shrinks the fill to the bottom-left quarter in GL. That is
    // script columns 0 to 239 and rows 160 to 319, so (120, 240) is red and (360, 80) is black.
    glScalef(0.5f, 0.5f, 1);
    screen->fillRect(0, 0, kScreenW, kScreenH);
    glLoadIdentity();
    EXPECT_TRUE(near(screenPixel(kScreenW / 4, kScreenH * 3 / 4), kRed, 0));
    EXPECT_TRUE(near(screenPixel(kScreenW * 3 / 4, kScreenH / 4), kBlack, 0));
    fixtures::resetScreen();
    screen->setClip(0, 0, 100, 50);
    screen->fillRect(0, 0, kScreenW, kScreenH);
    // The full clip is restored so that the translucent test below covers the whole screen.
    screen->setClip(0, 0, kScreenW, kScreenH);
    EXPECT_TRUE(near(screenPixel(99, 49), kRed, 0));
    EXPECT_TRUE(near(screenPixel(100, 10), kBlack, 0));
    EXPECT_TRUE(near(screenPixel(10, 50), kBlack, 0));

    // Translucent: blended over what is there.
    screen->fillRect(0, 0, kScreenW, kScreenH);
    screen->setColor(0x3200FF00);
    screen->fillRect(0, 0, kScreenW, kScreenH);
    const Rgba blended = screenPixel(200, 200);
    EXPECT_GT(blended[0], 100);
    EXPECT_LT(blended[0], 160);
    EXPECT_GT(blended[1], 100);

    // An image target, filled whole, leaves its texture's margin and the screen alone.
    fixtures::resetScreen();
    // The 40 x 24 picture lies in a larger texture. After filling the picture, the columns from 40
    // to 63 must still hold transparent zeros. This shows that the whole-image fill was drawn and
    // not made as a clear of the framebuffer.
    auto image = Image::ImageWithSize(40, 24, true);
    auto g = image->getGraphics();
    g->bindSelfBuffer();
    g->setColor(0x00FF00);
    g->fillRect(0, 0, 40, 24);
    auto stored =
        platform::readFramebufferRGBA(g->getFramebuffer(), 0, 0, 40, 24, platform::RowOrder::bottomFirst);
    EXPECT_TRUE(everyPixelIs(stored, kGreen));
    auto margin =
        platform::readFramebufferRGBA(g->getFramebuffer(), 40, 0, 24, 32, platform::RowOrder::bottomFirst);
    EXPECT_TRUE(everyPixelIs(margin, {0, 0, 0, 0}));
    screen->bindSelfBuffer();
    EXPECT_TRUE(everyPixelIs(fixtures::screenBytes(), kBlack));
}

TEST_F(GraphicsTest, PremultipliedPicturesBlendTheirTranslucentEdges) {
    // Blue at half alpha next to opaque green, over black.
    auto picture = imageFromPng(fixtures::encodeRgba(2, 1, {0, 0, 255, 128, 0, 255, 0, 255}));
    ASSERT_EQ(picture->getTexture()->pixelFormat(), kTexture2DPixelFormat_RGBA8888);
    // The picture is drawn over the black left by resetScreen.
    screen->drawImage(picture.get(), 60, 60, 0);
    EXPECT_TRUE(near(screenPixel(60, 60), {0, 0, 128, 255}, 1)) << "not brightened by double alpha";
    EXPECT_TRUE(near(screenPixel(61, 60), kGreen, 0));
    // Over white the translucent pixel keeps half of what lies below.
    screen->setColor(0xFFFFFF);
    screen->fillRect(70, 60, 4, 4);
    screen->drawImage(picture.get(), 70, 60, 0);
    // Over white, the translucent pixel keeps about 127 of the white below in red and green, and
    // its own 128 of blue brings blue up to 255.
    EXPECT_TRUE(near(screenPixel(70, 60), {127, 127, 255, 255}, 2));
}

TEST_F(GraphicsTest, StringsTakeTheDrawingColourInsideTheirBox) {
    auto font = Font::FontWithSize(18);
    screen->setFont(font);
    screen->setColor(0x00FF00);
    // 宽 is included so that a glyph outside ASCII is drawn too.
    screen->drawString(u"HH宽", 40, 200);
    const int width = font->stringWidth(u"HH宽");
    ASSERT_GT(width, 30);
    int covered = 0;
    // This scans five pixels of margin around the string box. Red and blue must be 0 everywhere,
    // and green may appear only inside the box.
    for (int y = 195; y < 225; ++y) {
        for (int x = 35; x < 40 + width + 5; ++x) {
            Rgba p = screenPixel(x, y);
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[2], 0);
            const bool inBox = x >= 40 && x < 40 + width && y >= 200 && y < 200 + font->getHeight();
            if (!inBox) {
                EXPECT_EQ(p[1], 0) << x << "," << y;
            }
            if (p[1] > 200) ++covered;
        }
    }
    EXPECT_GT(covered, 40);
    // The Chinese character has glyph pixels of its own.
    int chinese = 0;
    for (int y = 200; y < 220; ++y)
        for (int x = 40 + font->stringWidth(u"HH"); x < 40 + width; ++x)
            chinese += screenPixel(x, y)[1] > 128;
    EXPECT_GT(chinese, 10);
}

// Text drawn from the fonts' glyph atlases against the same text drawn glyph by glyph from
// each glyph's own picture, magnified and not: the pixels must not differ. The printable
// ASCII range has glyphs whose width is a power of two, whose own textures repeat their
// first column past their right edge; the large Chinese text needs a second atlas page, and
// at size 300 a glyph is too tall for a page and is drawn from its own picture.
TEST_F(GraphicsTest, TextFromTheGlyphAtlasIsTheTextOfTheGlyphPictures) {
    struct Case {
        int size;
        float scale;
        std::vector<std::u16string> lines;
    };
    // Holds every printable ASCII character, from space up to the tilde.
    std::u16string ascii;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        ascii += c;
    const Case cases[] = {
        {12, 1, {ascii.substr(0, 48), ascii.substr(48)}},
        {16, 2, {u"Hill, 宽 WM", u"jg|{}"}},
        {16, 1.5f, {u"A宽b\xD800" u"c", ascii.substr(10, 30)}},
        {100, 1, {u"点按钮输", u"入你的名", u"字在下一"}},
        {300, 1, {u"宽"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", scale " + std::to_string(c.scale));
        auto font = Font::FontWithSize(c.size);
        auto draw = [&](bool glyphByGlyph) {
            fixtures::resetScreen();
            glMatrixMode(GL_MODELVIEW);
            // The three steps below move the GL point (0, 320), which is the top-left of the
            // screen, to the origin, scale, and move it back. So the text grows from that corner.
            glLoadIdentity();  // magnified about the top-left corner
            glTranslatef(0, kScreenH, 0);
            glScalef(c.scale, c.scale, 1);
            glTranslatef(0, -kScreenH, 0);
            screen->setFont(font);
            screen->setColor(0xFFFFFF);  // the colour pictures are drawn in
            for (size_t i = 0; i < c.lines.size(); ++i) {
                const int y = 2 + static_cast<int>(i) * font->getHeight();
                if (!glyphByGlyph) {
                    screen->drawString(c.lines[i], 3, y);
                    continue;
                }
                int penX = 3;
                for (char16_t unit : c.lines[i]) {
                    // Drawing glyph by glyph advances by each glyph's image width. So drawString
                    // has to place characters at exactly these pens for the bytes to match.
                    auto glyph = font->getCharImage(std::u16string_view(&unit, 1));
                    screen->drawImage(glyph.get(), penX, y, 0);
                    penX += glyph->getWidth();
                }
            }
            glLoadIdentity();
            return fixtures::screenBytes();
        };
        const std::vector<uint8_t> atlas = draw(false);
        const std::vector<uint8_t> own = draw(true);
        size_t differing = 0, lit = 0;
        for (size_t i = 0; i < atlas.size(); ++i) {
            differing += atlas[i] != own[i];
            // i % 4 == 0 picks the red byte of each pixel. This count proves the text was actually
            // drawn, so the comparison is not between two empty screens.
            lit += i % 4 == 0 && atlas[i] > 0;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(lit, 100u);
    }
    // At size 100 the Chinese lines need two atlas pages. At size 300 the glyph is too tall for
    // any page, so the font has no pages.
    EXPECT_EQ(Font::FontWithSize(100)->glyphAtlasPages(), 2u);
    EXPECT_EQ(Font::FontWithSize(300)->glyphAtlasPages(), 0u);
}

// Pictures, overlapping and flipped, of a translucent and an opaque texture in turn, with a
// fill, a clip, a string and a drawing into an image target between them: everything that
// must draw gathered pictures first.
void drawMixedScene(Graphics& screen, const Image& translucent, const Image& opaque,
                    const std::shared_ptr<Font>& font) {
    // The test draws this scene twice and compares the bytes, so everything here has to be
    // deterministic.
    screen.setColor(0x406080);
    screen.fillRect(0, 0, 220, 140);
    struct Quad {
        const Image& image;
        int subX, subY, subW, subH, flip, x, y;
    };
    // The quads mix flips, overlaps, a sub-rectangle and a negative x that hangs off the left
    // edge.
    const Quad first[] = {
        {translucent, 0, 0, 37, 23, 0, 5, 5},   {translucent, 3, 2, 20, 15, 1, 20, 12},
        {translucent, 10, 4, 27, 19, 2, 30, 8}, {opaque, 0, 0, 16, 16, 3, 40, 30},
        {translucent, 0, 0, 37, 23, 3, -9, 40}, {translucent, 1, 1, 7, 5, 0, 33, 33},
    };
    for (const Quad& q : first)
        screen.drawRegion(&q.image, q.subX, q.subY, q.subW, q.subH, q.flip, q.x, q.y, 0);
    // A translucent fill between pictures must land after the pictures drawn before it.
    screen.setColor(0x32FF8000);
    screen.fillRect(12, 10, 40, 20);  // over the pictures before it
    screen.setClip(20, 20, 50, 30);
    screen.drawImage(&translucent, 15, 15, 0);
    screen.drawImage(&translucent, 40, 25, 0);
    screen.setClip(0, 0, fixtures::kScreenW, kScreenH);
    screen.setFont(font);
    screen.setColor(0xFFD040);
    screen.drawString(u"Ab宽", 60, 60);
    screen.drawImage(&translucent, 70, 62, 0);  // in white again, over the string

    auto target = Image::ImageWithSize(40, 24, true);
    auto g = target->getGraphics();
    // The picture is drawn onto the screen and the target is bound right after it, so the picture
    // has to reach the screen and not the target.
    screen.drawImage(&opaque, 100, 5, 0);  // pending while the target is bound
    g->bindSelfBuffer();
    g->drawRegion(&translucent, 0, 0, 30, 20, 0, 2, 2, 0);
    screen.bindSelfBuffer();
    screen.drawImage(target.get(), 120, 40, 0);
    screen.drawRegion(&translucent, 5, 5, 20, 10, 2, 130, 50, 0);
}

TEST_F(GraphicsTest, GatheredPicturesGiveTheSamePixelsAsSingleDraws) {
    auto translucent = imageFromPng(fixtures::encodeRgba(37, 23, fixtures::noisePixels(37, 23, 1)));
    auto opaque = imageFromPng(fixtures::encodeRgb(16, 16, fixtures::noisePixels(16, 16, 2)));
    ASSERT_EQ(translucent->getTexture()->pixelFormat(), kTexture2DPixelFormat_RGBA8888);
    // The opaque picture is expected to load in a format other than RGBA8888, so the scene
    // switches between two textures of different formats.
    ASSERT_NE(opaque->getTexture()->pixelFormat(), kTexture2DPixelFormat_RGBA8888);
    auto font = Font::FontWithSize(16);

    drawMixedScene(*screen, *translucent, *opaque, font);
    const std::vector<uint8_t> single = fixtures::screenBytes();
    fixtures::resetScreen();
    {
        Graphics::Batch outer;
        // The pictures are gathered until both scopes close; the screen is read only after the
        // block ends.
        Graphics::Batch inner;  // scopes nest
        drawMixedScene(*screen, *translucent, *opaque, font);
    }
    const std::vector<uint8_t> gathered = fixtures::screenBytes();
    ASSERT_EQ(single.size(), gathered.size());
    size_t differing = 0;
    for (size_t i = 0; i < single.size(); ++i)
        differing += single[i] != gathered[i];
    EXPECT_EQ(differing, 0u) << "bytes differ between single and gathered draws";
    // Pixel (130, 45) lies inside the 40 x 24 target drawn at (120, 40).
    EXPECT_FALSE(near(screenPixel(130, 45), kBlack, 0)) << "the image target was drawn";
}

TEST_F(GraphicsTest, GatheredPicturesAreDrawnWhenTheirImageWentBeforeTheFlush) {
    auto image = Image::ImageWithSize(8, 8, true);
    auto target = image->getGraphics();
    target->bindSelfBuffer();
    target->setColor(0xFF0000);
    target->fillRect(0, 0, 8, 8);
    target.reset();
    // The image keeps only its texture here, after its Graphics has been released.
    image->releaseGraphics();
    screen->bindSelfBuffer();
    {
        Graphics::Batch batch;
        screen->drawImage(image.get(), 10, 10, 0);
        image.reset();  // its last owner: the batch still holds its texture
        EXPECT_FALSE(near(screenPixel(13, 13), kRed, 0)) << "gathered, not drawn yet";
    }
    EXPECT_TRUE(near(screenPixel(13, 13), kRed, 0));
}

TEST_F(GraphicsTest, ADeletedTargetIsNotTakenForTheBoundOne) {
    auto first = Image::ImageWithSize(32, 32, true);
    auto g1 = first->getGraphics();
    g1->bindSelfBuffer();
    const GLuint oldName = g1->getFramebuffer();
    g1.reset();
    first->releaseGraphics();
    // After the release, no framebuffer counts as bound. Otherwise a new target that reuses the
    // name could be taken as already bound and skip its bind.
    EXPECT_EQ(Graphics::boundFramebuffer(), 0u);

    // The next target may well get the deleted framebuffer's name.
    auto second = Image::ImageWithSize(32, 32, true);
    auto g2 = second->getGraphics();
    // RecordProperty adds the result to gtest's report without making it part of the pass or fail.
    // force_gl_names_reuse makes it likely that the name is reused.
    RecordProperty("reused_name", g2->getFramebuffer() == oldName ? "yes" : "no");
    g2->bindSelfBuffer();
    g2->setColor(0xFF0000);
    g2->fillRect(0, 0, 32, 32);
    screen->bindSelfBuffer();
    screen->drawImage(second.get(), 200, 20, 0);
    // The fill can only reach the second target if its bind really happened.
    EXPECT_TRUE(near(screenPixel(215, 35), kRed, 0)) << "the fill reached the second target";
}

TEST_F(GraphicsTest, ImagesDroppedOnAnotherThreadLeaveTheirGLObjectsToTheOwner) {
    auto image = Image::ImageWithSize(16, 16, true);
    auto g = image->getGraphics();
    g->bindSelfBuffer();
    const GLuint texture = image->getTexture()->name();
    g.reset();
    // Drains first so that the count below starts from an empty queue.
    platform::drainGLReleases();
    // The lambda holds the last reference, so the image is destroyed on the other thread. Its GL
    // objects are queued for release and not deleted there.
    std::thread([image = std::move(image)]() mutable { image.reset(); }).join();
    EXPECT_EQ(platform::pendingGLReleases(), 2u) << "framebuffer and texture";
    EXPECT_EQ(Graphics::boundFramebuffer(), 0u) << "the dropped target is no longer taken for the bound one";
    // The texture stays valid until this thread drains the queue.
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_EQ(platform::drainGLReleases(), 2u);
    EXPECT_FALSE(glIsTexture(texture));
    screen->bindSelfBuffer();
    screen->setColor(0xFF0000);
    // A fill to the screen afterwards must still work, because binding the screen takes effect
    // again.
    screen->fillRect(0, 0, 4, 4);
    EXPECT_TRUE(near(screenPixel(1, 1), kRed, 0));
}

TEST_F(GraphicsTest, MakingAnImageTargetKeepsTheBoundTargetDrawable) {
    auto image = Image::ImageWithSize(16, 16, true);
    // Making the target's framebuffer must not leave it bound in place of the screen.
    auto g = image->getGraphics();  // made while the screen is bound
    screen->setColor(0x0000FF);
    screen->fillRect(300, 10, 10, 10);
    EXPECT_TRUE(near(screenPixel(305, 15), kBlue, 0));
}

TEST_F(GraphicsTest, TargetsThatCannotBeDrawnIntoAreReportedAndLeftAlone) {
    auto font = Font::FontWithSize(18);
    auto glyph = font->getCharImage(u"A");  // alpha-only: GL cannot render into it
    platform::ConsoleCapture capture;
    auto g = glyph->getGraphics();
    EXPECT_FALSE(g->isDrawable());
    // ConsoleCapture records console output while it exists, so the warning printed by getGraphics
    // can be checked.
    EXPECT_TRUE(capture.contains("cannot be drawn into"));
    g->bindSelfBuffer();
    // Binding an undrawable target leaves the screen bound, and the fill below must not reach it.
    EXPECT_EQ(Graphics::boundFramebuffer(), screen->getFramebuffer());
    g->setColor(0xFFFFFF);
    g->fillRect(0, 0, 1000, 1000);
    EXPECT_TRUE(near(screenPixel(5, 5), kBlack, 0)) << "nothing went to the screen";

    // Three bytes cannot form a picture, which gives an image of width 0 whose Graphics cannot be
    // drawn into.
    auto empty = imageFromPng({1, 2, 3});
    EXPECT_EQ(empty->getWidth(), 0);
    EXPECT_FALSE(empty->getGraphics()->isDrawable());
}

TEST_F(GraphicsTest, PicturesFromAStreamTakeEverythingStillUnread) {
    OvDataOutputStream out;
    // The leading short proves the picture is read from the stream's current position and not from
    // its start.
    out.writeShort(1234);
    auto png = fixtures::encodeRgba(5, 3, fixtures::quadrantPixels(5, 3));
    for (uint8_t byte : png)
        out.writeByte(static_cast<int8_t>(byte));
    OvDataInputStream in(out.toByteArray());
    EXPECT_EQ(in.readShort(), 1234);
    auto image = Image::ImageWithStream(in);
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    // A 5-pixel-wide picture lies in an 8-wide texture, so its right edge sits at s = 5 / 8 =
    // 0.625.
    EXPECT_EQ(image->getTexture()->pixelsWide(), 8u);
    EXPECT_FLOAT_EQ(image->getTexture()->maxS(), 5.0f / 8.0f);
}

TEST_F(GraphicsTest, PicturesThatAreNotThereDrawNothing) {
    platform::ConsoleCapture capture;
    auto broken = imageFromPng({'n', 'o', 'p', 'e'});
    // The console must report the broken bytes before the image is checked.
    EXPECT_TRUE(capture.contains("字节流构建图片错误！"));
    EXPECT_EQ(broken->getTexture(), nullptr);
    EXPECT_EQ(broken->getHeight(), 0);
    // These draws, including the ones with null images, must leave the screen untouched.
    screen->drawImage(broken.get(), 0, 0, 0);
    screen->drawImage(nullptr, 0, 0, 0);
    screen->drawRegion(nullptr, 0, 0, 10, 10, 0, 0, 0, 0);
    EXPECT_TRUE(near(screenPixel(0, 0), kBlack, 0));
}

TEST_F(GraphicsTest, CoordinatesBeyondSixteenBitsWrapWithoutFault) {
    screen->setColor(0xFFFFFF);
    // 65536 + 10 wraps to 10.
    screen->fillRect(65536 + 10, 10, 5, 5);
    EXPECT_TRUE(near(screenPixel(12, 12), kWhite, 0));
    // These calls only need to return without crashing; nothing is checked after them.
    screen->fillRect(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX);
    screen->drawLine(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN);
    screen->setClip(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
    auto sheet = quadrantSheet();
    screen->drawRegion(sheet.get(), INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, 0, INT32_MIN, INT32_MAX, 0);
}

TEST_F(GraphicsTest, StringGlyphCacheEmptiesAtAThousandStrings) {
    screen->setFont(Font::FontWithSize(12));
    int n = 0;
    // Each string is "s" followed by a distinct character from 0x4E00 upward, so every draw adds
    // one entry until the cache reaches kMaxCachedStrings.
    while (Graphics::cachedStrings() < Graphics::kMaxCachedStrings)
        screen->drawString(u"s" + std::u16string(1, char16_t(0x4E00 + n++)), 0, 0);
    EXPECT_EQ(Graphics::cachedStrings(), 1000u);
    screen->drawString(u"s" + std::u16string(1, char16_t(0x4E00 + 0)), 0, 0);  // already held
    EXPECT_EQ(Graphics::cachedStrings(), 1000u);
    // A new string with the cache full empties the cache and then stores that string alone, which
    // leaves one entry.
    screen->drawString(u"a new one", 0, 0);
    EXPECT_EQ(Graphics::cachedStrings(), 1u);
}

TEST_F(GraphicsTest, NewTargetsTakeTheScreenSizeForTheirClip) {
    Graphics g;
    // A Graphics that has not been bound gets a clip the size of the screen set through SysDef in
    // the environment's SetUp.
    EXPECT_EQ(g.getClipWidth(), fixtures::kScreenW);
    EXPECT_EQ(g.getClipHeight(), kScreenH);
    EXPECT_EQ(Graphics::screenHeight(), kScreenH);
}

}  // namespace
