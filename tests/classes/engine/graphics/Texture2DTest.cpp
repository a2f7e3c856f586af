/*
 * Tests Texture2D creation, upload, drawing and release against a GL context from
 * GLTestEnvironment. Each test starts from a reset screen. drawOnScreen turns script coordinates,
 * measured from the top, into the GL y that drawAtPoint takes. Results are read back with
 * screenPixel. Pictures are PNGs encoded in memory by PngWriter and written to the temp directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "classes/engine/graphics/Texture2D.h"
#include "platform/foundation/Console.h"
#include "platform/gfx/PictureDecoder.h"
#include "platform/gl/GLReleaseQueue.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/classes/engine/graphics/PngWriter.h"

namespace {

using fixtures::Rgba;

class Texture2DTest : public ::testing::Test {
  protected:
    // Runs before each test so pixels and GL state from an earlier test do not carry over.
    void SetUp() override { fixtures::resetScreen(); }

    // Draws the whole texture 1:1 with its top-left at script (x, y) of the screen.
    static void drawOnScreen(const Texture2D& t, int x, int y, int flip = 0) {
        // Script y grows downward while drawAtPoint takes y from the bottom, hence kScreenH - y;
        // the source rectangle is the whole content size.
        t.drawAtPoint(static_cast<float>(x), static_cast<float>(fixtures::kScreenH - y), 0, 0,
                      static_cast<int>(t.contentSize().width), static_cast<int>(t.contentSize().height),
                      flip);
    }
};

TEST_F(Texture2DTest, BlankTexturesAreClearedAndSizedByAlphaFlag) {
    auto withAlpha = Texture2D::initWithSize(100, 100, true);
    ASSERT_TRUE(withAlpha);
    EXPECT_EQ(withAlpha->pixelFormat(), kTexture2DPixelFormat_RGBA8888);
    // Sides round up to the next power of two, 100 to 128, while contentSize keeps 100.
    EXPECT_EQ(withAlpha->pixelsWide(), 128u);
    EXPECT_EQ(withAlpha->pixelsHigh(), 128u);
    EXPECT_FLOAT_EQ(withAlpha->contentSize().width, 100);
    auto opaque = Texture2D::initWithSize(100, 100, false);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->pixelFormat(), kTexture2DPixelFormat_RGB888);

    // Drawn over white, a cleared premultiplied texture leaves white untouched.
    glDisable(GL_SCISSOR_TEST);
    // Scissoring is turned off so the clear reaches the whole framebuffer, then turned back on for
    // drawing.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    drawOnScreen(*withAlpha, 10, 10);
    EXPECT_TRUE(fixtures::near(fixtures::screenPixel(50, 50), {255, 255, 255, 255}, 0));
    // The opaque one is black where nothing was drawn into it.
    drawOnScreen(*opaque, 200, 10);
    EXPECT_TRUE(fixtures::near(fixtures::screenPixel(250, 50), {0, 0, 0, 255}, 0));
}

TEST_F(Texture2DTest, UnreasonableSizesAreRefusedWithAMessage) {
    // Negative sides and sizes too large for a texture must be refused with a "refused" message;
    // 8192 x 8192 is refused too, so the limit lies below that.
    struct Case {
        int w, h;
    } cases[] = {{-1, 10}, {10, -5}, {1 << 30, 1}, {100000, 100000}, {8192, 8192}};
    for (auto c : cases) {
        // A fresh capture per case, so each message check sees only that call's output.
        platform::ConsoleCapture capture;
        EXPECT_FALSE(Texture2D::initWithSize(c.w, c.h, true)) << c.w << "x" << c.h;
        EXPECT_TRUE(capture.contains("refused")) << c.w << "x" << c.h;
    }
    auto empty = Texture2D::initWithSize(0, 0, true);  // a 1 x 1 texture of nothing
    ASSERT_TRUE(empty);
    // A side of 0 rounds up to 1, as textureSideFor(0) is 1.
    EXPECT_EQ(empty->pixelsWide(), 1u);
}

TEST_F(Texture2DTest, UnknownFormatCodesMakeNoTexture) {
    platform::ConsoleCapture capture;
    const uint8_t pixel[4] = {};
    // Codes 0 and 13 are not known pixel formats; the two calls share one capture, so the message
    // check passes if either call logs it.
    EXPECT_FALSE(Texture2D::initWithData(pixel, 0, 1, 1, {1, 1}));
    EXPECT_FALSE(Texture2D::initWithData(pixel, 13, 1, 1, {1, 1}));
    EXPECT_TRUE(capture.contains("unknown pixel format"));
}

TEST_F(Texture2DTest, NarrowRowsUploadWithoutSkew) {
    // A 2 x 3 luminance picture: rows of 2 bytes, not 4-byte aligned.
    auto bytes = fixtures::encodePng({2, 3, 0, 8, false, {255, 0, 0, 255, 255, 0}, {}, {}});
    const std::string path = ::testing::TempDir() + "narrow.png";
    fixtures::writeFile(path, bytes);
    auto t = Texture2D::initWithImagePath(path);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixelFormat(), kTexture2DPixelFormat_L8);
    drawOnScreen(*t, 20, 20);
    // Each pixel must match its own row's bytes; rows read with 4-byte alignment would shift the
    // second and third rows.
    EXPECT_EQ(fixtures::screenPixel(20, 20)[0], 255);
    EXPECT_EQ(fixtures::screenPixel(21, 20)[0], 0);
    EXPECT_EQ(fixtures::screenPixel(20, 21)[0], 0);
    EXPECT_EQ(fixtures::screenPixel(21, 21)[0], 255);
    EXPECT_EQ(fixtures::screenPixel(20, 22)[0], 255);
    EXPECT_EQ(fixtures::screenPixel(21, 22)[0], 0);
}

TEST_F(Texture2DTest, LargePicturesAreHalvedWithTheirContentSize) {
    std::vector<uint8_t> rgba(3000u * 1000u * 4u, 255);
    platform::DecodedPicture picture;
    picture.width = 3000;
    picture.height = 1000;
    picture.hasAlpha = true;
    picture.rgba = std::move(rgba);
    auto t = Texture2D::initWithImage(&picture);
    ASSERT_TRUE(t);
    // 3000 rounds to 4096, above 2048, so the picture is halved once: a 2048 x 512 texture with
    // content 1500 x 500.
    EXPECT_EQ(t->pixelsWide(), 2048u);
    EXPECT_EQ(t->pixelsHigh(), 512u);
    EXPECT_FLOAT_EQ(t->contentSize().width, 1500);
    EXPECT_FLOAT_EQ(t->contentSize().height, 500);
}

TEST_F(Texture2DTest, PicturePathsStayInsideTheBundle) {
    const std::filesystem::path bundle = std::filesystem::path(::testing::TempDir()) / "bundle_tex";
    std::filesystem::create_directories(bundle / "img");
    fixtures::writeFile((bundle / "img" / "a.png").string(),
                        fixtures::encodeRgb(4, 2, fixtures::quadrantPixels(4, 2)));
    fixtures::writeFile((bundle.parent_path() / "outside.png").string(),
                        fixtures::encodeRgb(4, 2, fixtures::quadrantPixels(4, 2)));
    // The bundle directory is global, so it is saved here and restored at the end.
    const std::string saved = Texture2D::bundleDirectory();
    Texture2D::setBundleDirectory(bundle.string());

    auto inside = Texture2D::initWithImagePath("img/a.png");
    ASSERT_TRUE(inside);
    // An RGB file without alpha loads as RGB565, as choosePictureFormat gives for a file picture
    // without alpha.
    EXPECT_EQ(inside->pixelFormat(), kTexture2DPixelFormat_RGB565);
    // ".." segments that stay inside the bundle are accepted.
    EXPECT_TRUE(Texture2D::initWithImagePath("img/../img/a.png"));
    // Paths that leave the bundle, and the empty path, fail with the same message as a missing
    // file.
    for (const char* escaping : {"../outside.png", "img/../../outside.png", ""}) {
        platform::ConsoleCapture capture;
        EXPECT_FALSE(Texture2D::initWithImagePath(escaping)) << escaping;
        EXPECT_TRUE(capture.contains("Failed loading image at path")) << escaping;
    }
    platform::ConsoleCapture capture;
    EXPECT_FALSE(Texture2D::initWithImagePath("img/missing.png"));
    EXPECT_TRUE(capture.contains("initWithImagePath: Failed loading image at path \"img/missing.png\""));
    Texture2D::setBundleDirectory(saved);
}

TEST_F(Texture2DTest, NullPictureAndMissingFontMakeNoTexture) {
    platform::ConsoleCapture capture;
    EXPECT_FALSE(Texture2D::initWithImage(nullptr));
    EXPECT_TRUE(capture.contains("Image is Null"));
    // A null font alone is enough to get no texture, even with a valid string and size.
    EXPECT_FALSE(Texture2D::initWithString(u"a", {10, 10}, TextAlignment::left, nullptr));
    EXPECT_TRUE(capture.contains("Invalid font"));
}

TEST_F(Texture2DTest, BlendStateAfterDrawingFollowsTheFormat) {
    auto premultiplied = Texture2D::initWithSize(4, 4, true);
    auto opaque = Texture2D::initWithSize(4, 4, false);
    GLint source = 0;
    // A premultiplied blend is set first, so the check sees only what the draw leaves behind.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawOnScreen(*opaque, 0, 0);
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawOnScreen(*premultiplied, 0, 0);
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA) << "a format-1 draw leaves SRC_ALPHA blending behind";
}

TEST_F(Texture2DTest, TexturesDroppedOnAnotherThreadAreDeletedByTheOwner) {
    auto t = Texture2D::initWithSize(8, 8, true);
    ASSERT_TRUE(t);
    const GLuint name = t->name();
    // Draining first makes the pending count below count only this texture.
    platform::drainGLReleases();
    // Dropping the last reference off the GL thread queues the name instead of deleting it; the
    // name stays a texture until the owning thread drains the queue.
    std::thread([t = std::move(t)]() mutable { t.reset(); }).join();
    EXPECT_EQ(platform::pendingGLReleases(), 1u);
    EXPECT_TRUE(glIsTexture(name));
    platform::drainGLReleases();
    EXPECT_FALSE(glIsTexture(name));
}

}  // namespace
