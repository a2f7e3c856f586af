// Image resources on screen: pictures, sub-rectangles, palettes, variants and the
// decoded-image cache, checked by reading the screen back.
#include <gtest/gtest.h>

#include <thread>

#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/graphics/Image.h"
#include "classes/engine/res/Png.h"
#include "platform/foundation/Console.h"
#include "platform/gl/GLReleaseQueue.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

using fixtures::Bytes;
using fixtures::near;
using fixtures::Rgba;
using fixtures::screenPixel;

using fixtures::kBlack;
using fixtures::kBlue;
using fixtures::kGreen;
using fixtures::kRed;
using fixtures::kWhite;
using fixtures::kYellow;

// An 8 x 4 palette picture: the left half index 0, the right half index 1, with the
// palettes red/green (own), blue/white and yellow/black.
Bytes paletteFile(int id) {
    fixtures::PngSpec spec;
    spec.width = 8;
    spec.height = 4;
    spec.colorType = 3;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            spec.samples.push_back(x < 4 ? 0 : 1);
    spec.palette = {255, 0, 0, 0, 255, 0};
    const std::vector<resbuild::Palette> extra = {{{0, 0, 255, 255, 255, 255}, std::nullopt},
                                                  {{255, 255, 0, 0, 0, 0}, std::nullopt}};
    return resbuild::paletteImageFile(id, fixtures::encodePng(spec), extra, {{4, 0, 4, 4}});
}

// A 32 x 16 picture: the left 16 x 16 in quadrants (red, green over blue, white), the right half yellow,
// with the rectangles (16, 0, 16, 16) and (0, 0, 16, 16).
Bytes quadrantFile(int id) {
    std::vector<uint8_t> quadrants = fixtures::quadrantPixels(16, 16);
    std::vector<uint8_t> sheet;
    for (int y = 0; y < 16; ++y) {
        sheet.insert(sheet.end(), quadrants.begin() + y * 64, quadrants.begin() + (y + 1) * 64);
        for (int x = 0; x < 16; ++x)
            sheet.insert(sheet.end(), {255, 255, 0, 255});
    }
    return resbuild::imageFile(id, fixtures::encodeRgb(32, 16, sheet), {{16, 0, 16, 16}, {0, 0, 16, 16}});
}

class PngDrawTest : public fixtures::ResTest {
  protected:
    void SetUp() override {
        ResTest::SetUp();
        fixtures::resetScreen();
        screen = fixtures::makeScreenGraphics();
    }
    std::shared_ptr<Graphics> screen;
};

TEST_F(PngDrawTest, ImageDrawsItsDefaultRectangleAndChosenOnes) {
    put(1, quadrantFile(1));
    auto png = ResManager::getPng(1, true);
    ASSERT_TRUE(png);
    png->draw(screen.get(), 10, 10, 0);  // the whole 32 x 16 picture
    EXPECT_TRUE(near(screenPixel(12, 12), kRed, 0));
    EXPECT_TRUE(near(screenPixel(20, 22), kWhite, 0));
    EXPECT_TRUE(near(screenPixel(35, 12), kYellow, 0));
    EXPECT_TRUE(near(screenPixel(42, 12), kBlack, 0));

    png->draw(screen.get(), 100, 10, -1, 1, 2, false);  // rectangle 1 flipped left to right
    EXPECT_TRUE(near(screenPixel(102, 12), kGreen, 0));
    EXPECT_TRUE(near(screenPixel(113, 12), kRed, 0));
    EXPECT_TRUE(near(screenPixel(117, 12), kBlack, 0));

    png->draw(screen.get(), 150, 10, -1, 9, 0, false);  // past the table: its last entry
    EXPECT_TRUE(near(screenPixel(152, 12), kRed, 0));
}

TEST_F(PngDrawTest, PalettesDrawTheirOwnColours) {
    put(2, paletteFile(2));
    auto png = ResManager::getPng(2, true);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->getColorNum(), 3);
    struct Case {
        int palette;
        Rgba left, right;
    };
    const Case cases[] = {
        {0, kRed, kGreen}, {1, kBlue, kWhite}, {2, kYellow, kBlack}, {5, kYellow, kBlack}, {-1, kRed, kGreen},
    };
    int y = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE("palette " + std::to_string(c.palette));
        png->draw(screen.get(), 10, y, c.palette, -1, 0, true);
        EXPECT_TRUE(near(screenPixel(11, y + 1), c.left, 0));
        EXPECT_TRUE(near(screenPixel(16, y + 1), c.right, 0));
        y += 10;
    }
    // The default draw shows rectangle table entry... none chosen: the whole picture, palette 0.
    png->draw(screen.get(), 100, 10, 0);
    EXPECT_TRUE(near(screenPixel(101, 11), kRed, 0));
}

TEST_F(PngDrawTest, VariantsDrawTheirSource) {
    put(2, paletteFile(2));
    put(3, resbuild::paletteVariantFile(3, 2, 1, 0));  // palette 1, the source's rectangle 0
    put(4, resbuild::referenceFile(4, 2, -1));         // the whole source
    auto variant = ResManager::getPng(3, true);
    auto reference = ResManager::getPng(4, true);
    ASSERT_TRUE(variant && reference);

    EXPECT_EQ(variant->getWidth(), 4);  // rectangle (4, 0, 4, 4)
    variant->draw(screen.get(), 10, 10, 0);
    EXPECT_TRUE(near(screenPixel(11, 11), kWhite, 0));
    EXPECT_TRUE(near(screenPixel(15, 11), kBlack, 0));

    EXPECT_EQ(reference->getWidth(), 8);
    reference->draw(screen.get(), 50, 10, 0);
    EXPECT_TRUE(near(screenPixel(51, 11), kRed, 0));
    EXPECT_TRUE(near(screenPixel(56, 11), kGreen, 0));
    // A variant's palette picture is the source's.
    EXPECT_EQ(variant->getImage(), ResManager::getPng(2, true)->getColorImg(1));
}

TEST_F(PngDrawTest, ChosenRectangleOnAnEmptyTableDrawsTheWholePicture) {
    fixtures::PngSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.colorType = 2;
    for (int i = 0; i < 16; ++i)
        spec.samples.insert(spec.samples.end(), {0, 0, 255});
    put(5, resbuild::imageFile(5, fixtures::encodePng(spec)));
    auto png = ResManager::getPng(5, true);
    ASSERT_TRUE(png);
    png->draw(screen.get(), 10, 10, -1, 3, 0, true);
    EXPECT_TRUE(near(screenPixel(10, 10), kBlue, 0));
    EXPECT_TRUE(near(screenPixel(13, 13), kBlue, 0));
    EXPECT_TRUE(near(screenPixel(14, 14), kBlack, 0));
    EXPECT_EQ(png->getSelRefInfo(3), (Png::Rect{0, 0, 4, 4}));
}

TEST_F(PngDrawTest, DecodedPicturesAreSharedThroughTheCache) {
    put(1, quadrantFile(1));
    auto png = ResManager::getPng(1, true);
    const int64_t start = Png::decodeCount();
    png->draw(screen.get(), 0, 0, 0);
    EXPECT_EQ(Png::decodeCount(), start + 1);
    png->draw(screen.get(), 0, 0, 0);
    EXPECT_EQ(Png::decodeCount(), start + 1);

    // Dropped by the resource, kept by the cache; also for the resource loaded anew.
    png->clearImage();
    png->draw(screen.get(), 0, 0, 0);
    EXPECT_EQ(Png::decodeCount(), start + 1);
    ResManager::clearRes(1);
    ResManager::getPng(1, true)->draw(screen.get(), 0, 0, 0);
    EXPECT_EQ(Png::decodeCount(), start + 1);

    // Once the cache is emptied the picture is decoded again.
    Png::clearAllBufferImages();
    png = ResManager::getPng(1, true);
    png->clearImage();
    png->draw(screen.get(), 0, 0, 0);
    EXPECT_EQ(Png::decodeCount(), start + 2);
}

TEST_F(PngDrawTest, ResourcesAreDrawnById) {
    put(1, quadrantFile(1));
    Res::draw(screen.get(), 1, 20, 20, 3);  // the whole picture turned both ways
    EXPECT_TRUE(near(screenPixel(21, 21), kYellow, 0));
    EXPECT_TRUE(near(screenPixel(43, 21), kWhite, 0));
    Res::draw(screen.get(), static_cast<Res*>(nullptr), 0, 0, 0);
    platform::ConsoleCapture console;
    Res::draw(screen.get(), 2, 60, 20, 0);  // nobody has 2: nothing after the wait
    EXPECT_TRUE(near(screenPixel(61, 21), kBlack, 0));
    EXPECT_TRUE(console.contains("异常，主线程载入资源超时：2"));
}

TEST_F(PngDrawTest, PicturesDroppedOnAnotherThreadAreDeletedOnTheMainThread) {
    put(1, quadrantFile(1));
    auto png = ResManager::getPng(1, true);
    png->draw(screen.get(), 0, 0, 0);
    ResManager::clearRes(1);  // the table and the cache let go; png is the last owner
    Png::clearAllBufferImages();
    platform::drainGLReleases();
    std::thread loader([held = std::move(png)]() mutable { held.reset(); });
    loader.join();
    EXPECT_EQ(platform::pendingGLReleases(), 1u);  // the texture waits for the main thread
    EXPECT_EQ(platform::drainGLReleases(), 1u);
}

TEST_F(PngDrawTest, UndecodablePicturesDrawNothing) {
    // Kind 1 whose chunks are not a picture; kind 13 without a header body.
    put(6, {0x00, 0x06, 0x01, 0, 4, 0, 4, 0, 0, 0, 0, 0, 3, 1, 2, 3});
    put(7, {0x00, 0x07, 0x0D, 0, 4, 0, 4, 0, 0, 1, 0, 0, 0, 4, 1, 2, 3, 4, 2,
            0,    0,    0,    7, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 4, 1, 2, 3, 4});
    for (int id : {6, 7}) {
        auto png = ResManager::getPng(id, true);
        ASSERT_TRUE(png) << id;
        png->draw(screen.get(), 10, 10, 0);
        EXPECT_TRUE(near(screenPixel(11, 11), kBlack, 0));
        ASSERT_TRUE(png->getImage());
        EXPECT_FALSE(png->getImage()->getTexture());
    }
}

}  // namespace
