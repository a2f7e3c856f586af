// Sprites: playback over time on the test clock, frame placement under flips, the
// guards for animations without series, and frames drawn on screen.
#include <gtest/gtest.h>

#include <chrono>

#include "classes/engine/graphics/Graphics.h"
#include "classes/engine/res/Sprite.h"
#include "classes/engine/res/SpriteFrame.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

using fixtures::Bytes;
using fixtures::near;
using fixtures::Rgba;
using fixtures::screenPixel;
using std::chrono::milliseconds;

using fixtures::kBlack;
using fixtures::kBlue;
using fixtures::kGreen;
using fixtures::kRed;
using fixtures::kWhite;
using fixtures::kYellow;

// An animation of empty frames: frameCounts[s] frames in series s.
std::shared_ptr<SpriteInfo> emptyAnimation(int delay, std::vector<int> frameCounts) {
    std::vector<resbuild::Series> series;
    for (int count : frameCounts)
        series.push_back({10, 10, 0, 0, std::vector<std::vector<resbuild::Part>>(count)});
    return std::dynamic_pointer_cast<SpriteInfo>(fixtures::parse(resbuild::animationFile(9, delay, series)));
}

Bytes solidPicture(int w, int h, Rgba colour) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]), 255});
    return fixtures::encodeRgb(w, h, rgba);
}

class SpriteTest : public fixtures::ResTest {
  protected:
    // Ticks until the sprite stops (at most `limit` ticks, each past the delay); counts
    // how often the series ran through.
    int playsUntilStopped(Sprite& sprite, int delay, int limit = 200) {
        int plays = 0;
        for (int i = 0; i < limit && sprite.isPlaying; ++i) {
            clock.advance(milliseconds(delay + 1));
            const int before = sprite.getCurFrame();
            sprite.run();
            if (sprite.getCurFrame() == 0 && before != 0) ++plays;
            if (sprite.getCurFrame() == 0 && before == 0) ++plays;  // a one-frame series
        }
        return plays;
    }
};

TEST_F(SpriteTest, LoopCountsGiveTheNumberOfPlays) {
    auto info = emptyAnimation(100, {3, 1});
    struct Case {
        int loopBefore;  // a finished play before, or 0 for a new sprite
        int loop;
        int plays;
    };
    const Case cases[] = {
        {0, 0, 1},  // a new sprite plays once
        {0, 2, 3},  // n > 0 plays n + 1 times
        {3, 0, 4},  // loop 0 keeps the previous limit of 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("loop " + std::to_string(c.loop) + " after " + std::to_string(c.loopBefore));
        auto sprite = Sprite::sprite(info, 0, 0);
        if (c.loopBefore) {
            sprite->play(0, c.loopBefore);
            playsUntilStopped(*sprite, 100);
            ASSERT_FALSE(sprite->isPlaying);
        }
        sprite->play(0, c.loop);
        EXPECT_EQ(playsUntilStopped(*sprite, 100), c.plays);
        EXPECT_FALSE(sprite->isPlaying);
        EXPECT_EQ(sprite->getCurFrame(), 0);
    }
    auto forever = Sprite::sprite(info, 0, 0);
    forever->play(0, -1);
    EXPECT_EQ(playsUntilStopped(*forever, 100, 60), 20);
    EXPECT_TRUE(forever->isPlaying);
}

TEST_F(SpriteTest, FramesAdvanceByTheDelay) {
    auto sprite = Sprite::sprite(emptyAnimation(100, {4}), 0, 0);
    sprite->run();  // stopped: nothing happens
    EXPECT_EQ(sprite->getCurFrame(), 0);
    sprite->play(0, -1);
    sprite->run();  // a new sprite advances at once
    EXPECT_EQ(sprite->getCurFrame(), 1);
    clock.advance(milliseconds(100));
    sprite->run();  // exactly the delay: not more than it
    EXPECT_EQ(sprite->getCurFrame(), 1);
    clock.advance(milliseconds(1));
    sprite->run();
    EXPECT_EQ(sprite->getCurFrame(), 2);
    // Playing the series that plays already does not restart it.
    sprite->play(0, 5);
    EXPECT_EQ(sprite->getCurFrame(), 2);
    // The wall clock set back does not stall playback.
    clock.setWallMillis(0);
    clock.advance(milliseconds(101));
    sprite->run();
    EXPECT_EQ(sprite->getCurFrame(), 3);
}

TEST_F(SpriteTest, ShowFrameIgnoresWhatIsOutOfRange) {
    auto sprite = Sprite::sprite(emptyAnimation(100, {2, 4}), 0, 0);
    sprite->showFrame(1, 99, false);
    sprite->showFrame(2, 0, false);
    sprite->showFrame(-1, 0, false);
    EXPECT_EQ(sprite->getCurSeries(), 0);
    EXPECT_EQ(sprite->getCurFrame(), 0);
    sprite->showFrame(1, 3, true);  // never starts a stopped sprite
    EXPECT_EQ(sprite->getCurSeries(), 1);
    EXPECT_EQ(sprite->getCurFrame(), 3);
    EXPECT_FALSE(sprite->isPlaying);
    sprite->play(1, -1);
    sprite->showFrame(1, 2, false);  // but stops a playing one
    EXPECT_FALSE(sprite->isPlaying);
}

TEST_F(SpriteTest, SwappedAnimationLimitsSeriesAndFrame) {
    auto sprite = Sprite::sprite(emptyAnimation(100, {2, 6}), 0, 0);
    sprite->showFrame(1, 5);
    sprite->setSpriteInfo(emptyAnimation(100, {3}));
    EXPECT_EQ(sprite->getCurSeries(), 0);
    EXPECT_EQ(sprite->getCurFrame(), 2);
}

TEST_F(SpriteTest, AnimationWithoutSeriesNeitherPlaysNorDraws) {
    auto info = emptyAnimation(100, {});
    auto sprite = Sprite::sprite(info, 0, 0);
    sprite->play(0, -1);
    sprite->run();
    sprite->setSpriteInfo(info);
    EXPECT_EQ(sprite->getCurSeries(), 0);
    EXPECT_EQ(sprite->getCurFrame(), 0);
    sprite->draw(nullptr, 0);
    info->drawEx(nullptr, 0, 0, -1, 0, 0, 0);
    EXPECT_EQ(info->getSeriesSize(0), 0);
    // A series whose frame list is empty draws nothing either.
    emptyAnimation(100, {0})->drawEx(nullptr, 0, 0, -1, 0, -1, 0);
}

TEST_F(SpriteTest, DestroyGivesUpTheAnimationAndItsSlot) {
    put(12, resbuild::animationFile(12, 100, {{10, 10, 0, 0, {{}}}}));
    auto sprite = Sprite::sprite(ResManager::getSpriteInfo(12, true), 0, 0);
    ASSERT_TRUE(sprite->getSpriteInfo());
    sprite->destroySprInfo(true);
    EXPECT_FALSE(sprite->getSpriteInfo());
    EXPECT_FALSE(ResManager::getRes(12));
}

TEST_F(SpriteTest, PartsArePlacedByTheSpriteFlip) {
    // Box 40 x 20, part at (5, 3) with a 10 x 4 rectangle and part flip 1.
    struct Case {
        int spriteFlip;
        int x, y, flip;
    };
    const Case cases[] = {
        {0, 5, 3, 1}, {1, 5, 13, 0}, {2, 25, 3, 3}, {3, 25, 13, 2}, {7, 5, 3, 1},
    };
    for (const Case& c : cases) {
        SpriteFrame::Placement at = SpriteFrame::setSpriteFrame(10, 4, 5, 3, 40, 20, 1, c.spriteFlip);
        EXPECT_EQ(at.x, c.x) << "sprite flip " << c.spriteFlip;
        EXPECT_EQ(at.y, c.y) << "sprite flip " << c.spriteFlip;
        EXPECT_EQ(at.flip, c.flip) << "sprite flip " << c.spriteFlip;
    }
}

class SpriteDrawTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        fixtures::resetScreen();
        screen = fixtures::makeScreenGraphics();
    }
    std::shared_ptr<Graphics> screen;
};

TEST_F(SpriteDrawTest, FlippedTwoPartFrame) {
    // First part: the 16 x 16 quadrant picture at (4, 0); second: a blue 8 x 8 square at (24, 8).
    put(20, resbuild::imageFile(20, fixtures::encodeRgb(16, 16, fixtures::quadrantPixels(16, 16))));
    put(21, resbuild::imageFile(21, solidPicture(8, 8, kBlue)));
    put(22, resbuild::animationFile(22, 100, {{40, 16, 10, 16, {{{20, 4, 0}, {21, 24, 8}}}}}));
    auto sprite = Sprite::sprite(ResManager::getSpriteInfo(22, true), 110, 116);
    ASSERT_TRUE(sprite->getSpriteInfo());

    // The frame box's top-left corner is (110 - 10, 116 - 16) = (100, 100).
    sprite->draw(screen.get(), 0);
    EXPECT_TRUE(near(screenPixel(104, 100), kRed, 0));
    EXPECT_TRUE(near(screenPixel(119, 115), kWhite, 0));
    EXPECT_TRUE(near(screenPixel(124, 108), kBlue, 0));
    EXPECT_TRUE(near(screenPixel(131, 115), kBlue, 0));
    EXPECT_TRUE(near(screenPixel(123, 108), kBlack, 0));

    fixtures::resetScreen();
    // Left to right: the quadrant part lands at 40 - (4 + 16) = 20 and is mirrored; the
    // square at 40 - (24 + 8) = 8.
    sprite->draw(screen.get(), 2);
    EXPECT_TRUE(near(screenPixel(120, 100), kGreen, 0));
    EXPECT_TRUE(near(screenPixel(135, 100), kRed, 0));
    EXPECT_TRUE(near(screenPixel(120, 115), kWhite, 0));
    EXPECT_TRUE(near(screenPixel(108, 108), kBlue, 0));
    EXPECT_TRUE(near(screenPixel(115, 115), kBlue, 0));
    EXPECT_TRUE(near(screenPixel(104, 100), kBlack, 0));

    // Hidden or disabled sprites draw nothing.
    fixtures::resetScreen();
    sprite->visable = false;
    sprite->draw(screen.get(), 0);
    EXPECT_TRUE(near(screenPixel(104, 100), kBlack, 0));
}

TEST_F(SpriteDrawTest, FramesFollowTheClock) {
    put(30, resbuild::imageFile(30, solidPicture(8, 8, kRed)));
    put(31, resbuild::imageFile(31, solidPicture(8, 8, kGreen)));
    put(32, resbuild::imageFile(32, solidPicture(8, 8, kBlue)));
    put(33, resbuild::animationFile(33, 100, {{8, 8, 0, 0, {{{30, 0, 0}}, {{31, 0, 0}}, {{32, 0, 0}}}}}));
    auto sprite = Sprite::sprite(ResManager::getSpriteInfo(33, true), 50, 50);
    sprite->play(0, 0);
    struct Step {
        int advanceMs;
        Rgba colour;
        bool playing;
    };
    const Step steps[] = {
        {0, kGreen, true},                       // the first tick advances at once
        {60, kGreen, true},                      // not yet past the delay
        {60, kBlue, true},  {101, kRed, false},  // ran through once: stopped on frame 0
        {500, kRed, false},
    };
    for (const Step& step : steps) {
        clock.advance(milliseconds(step.advanceMs));
        sprite->run();
        fixtures::resetScreen();
        sprite->draw(screen.get(), 0);
        EXPECT_TRUE(near(screenPixel(53, 53), step.colour, 0)) << "after " << step.advanceMs << " ms";
        EXPECT_EQ(sprite->isPlaying, step.playing);
    }
}

TEST_F(SpriteDrawTest, SpritePaletteReplacesThePartPaletteWhenThePictureHasIt) {
    // A 4 x 4 palette picture of one colour with three palettes: red, green, blue.
    fixtures::PngSpec spec;
    spec.width = spec.height = 4;
    spec.colorType = 3;
    spec.samples.assign(16, 0);
    spec.palette = {255, 0, 0};
    put(50, resbuild::paletteImageFile(50, fixtures::encodePng(spec),
                                       {{{0, 255, 0}, std::nullopt}, {{0, 0, 255}, std::nullopt}}));
    put(51, resbuild::paletteVariantFile(51, 50, 2));
    // First part: picture 50 with palette 1; second: variant 51 (palette 2) without a palette of its own.
    put(52, resbuild::animationFile(52, 100, {{12, 4, 0, 0, {{{50, 0, 0, 0, -1, 1}, {51, 8, 0}}}}}));
    auto sprite = Sprite::sprite(ResManager::getSpriteInfo(52, true), 10, 10);
    struct Case {
        int spritePalette;
        Rgba first;
    };
    const Case cases[] = {
        {-1, kGreen},  // the part's own palette
        {2, kBlue},    // the sprite's, which the picture has
        {0, kRed},
        {5, kGreen},  // more than the picture's palette count: the part's own
    };
    for (const Case& c : cases) {
        fixtures::resetScreen();
        sprite->colorIndex = c.spritePalette;
        sprite->draw(screen.get(), 0);
        EXPECT_TRUE(near(screenPixel(11, 11), c.first, 0)) << "sprite palette " << c.spritePalette;
        // A variant part is drawn with the part's palette (none: the source's first), not its own.
        EXPECT_TRUE(near(screenPixel(19, 11), kRed, 0)) << "sprite palette " << c.spritePalette;
    }
}

TEST_F(SpriteDrawTest, MissingPartIsSkipped) {
    put(40, resbuild::imageFile(40, solidPicture(8, 8, kRed)));
    put(41, resbuild::animationFile(41, 100, {{20, 8, 0, 0, {{{77, 0, 0}, {40, 10, 0}}}}}));
    platform::ConsoleCapture console;
    auto info = ResManager::getSpriteInfo(41, true);
    ASSERT_TRUE(info);
    EXPECT_TRUE(console.contains("异常，主线程载入资源超时：77"));
    info->draw(screen.get(), 0, 0, 0);
    EXPECT_TRUE(near(screenPixel(12, 2), kRed, 0));
    EXPECT_TRUE(near(screenPixel(2, 2), kBlack, 0));
}

}  // namespace
