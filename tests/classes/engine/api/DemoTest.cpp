// The demo bundle end to end without a window: it draws text and pictures over a drifting
// tile map, wraps a paragraph of Chinese and Latin text, counts its runs in the record store,
// spins a coin sprite from its bundled resources, walks an actor of the map to where the
// screen is touched, and a tap on its button asks the player's name, which is typed and
// confirmed through the text-entry host and greeted on the next frames. Its music and tap
// sound play on a loopback sound engine. It starts the SDK, which without settings gets no
// answer: after two seconds of frames the game says so.
#include <gtest/gtest.h>

#include "classes/engine/api/BaseIO.h"
#include "classes/engine/api/BaseInput.h"
#include "classes/engine/api/BasePaint.h"
#include "classes/engine/api/BaseRes.h"
#include "classes/engine/api/BaseResMaps.h"
#include "classes/engine/api/BaseResSound.h"
#include "classes/engine/api/ExtAPI.h"
#include "classes/engine/api/Rms.h"
#include "classes/engine/api/SoundManager.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/res/Map.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/Sprite.h"
#include "classes/sdkbridge/KxIOSAPI.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/TextEntryHost.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/classes/engine/api/FakeGameView.h"
#include "tests/classes/engine/api/ScriptCallFixture.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/platform/audio/ToneFile.h"

namespace {

using fixtures::near;
using fixtures::screenPixel;

// The map's ground: its two tiles' colours and the lighter tile's rim.
bool onGround(const fixtures::Rgba& pixel) {
    return near(pixel, {0x10, 0x18, 0x28, 255}, 2) || near(pixel, {0x1C, 0x28, 0x40, 255}, 2) ||
           near(pixel, {0x28, 0x38, 0x58, 255}, 2);
}

class Demo : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UserDefaults::setStandardHome(home_.path());
        // The SDK the demo starts leaves this process's signal handling alone.
        VIDuvuVez::defaultSDK().setCrashLogEnable(false);
        Rms::reset();
        BaseIO::reset();
        start();
    }
    // The game started as a new process would start it.
    void start() {
        fixtures::ScriptCalls::startMachine(STAGE_DEMO_BUNDLE);
        OrvelAPI::setBundleRoot(STAGE_DEMO_BUNDLE);
        ResManager::reset();
        Png::clearAllBufferImages();
        BaseRes::reset();
        BasePaint::reset();
        BaseInput::reset();
        fixtures::resetScreen();
        screen_ = fixtures::makeScreenGraphics();
        SysDef::setFont(Font::FontWithSize(18));
        BaseRes::setGraphics(screen_);
        BasePaint::setGraphics(screen_);
        BasePaint::setFont(SysDef::getFont());
        ExtAPI::setFont(SysDef::getFont());
        host_ = std::make_shared<platform::ui::TextEntryHost>();
        BaseInput::setTextEntryHost(host_);
        BaseInput::setGameView(&view_);
        sound_ = platform::audio::SoundEngine::openLoopback(fixtures::kToneRate);
        SoundManager::setEngine(sound_);
        page_ = PageRunner::getPageRunner("scriptPages/PageMain");
        page_->invokeMethod(0, "init", "()V");
    }
    void TearDown() override {
        KxIOSAPI::resetForTesting();
        platform::RunLoop::main().discardAll();
        VIDuvuVez::resetForTesting();
        BaseIO::reset();
        Rms::reset();
        ExtAPI::setFont(nullptr);
        SoundManager::setEngine(platform::audio::SoundEngine::silent());
        BaseInput::reset();
        BaseInput::setGameView(nullptr);
        BasePaint::reset();
        BaseRes::reset();
        ResManager::reset();
        Png::clearAllBufferImages();
        PageRunner::resetMachine();
        OrvelAPI::setBundleRoot(".");
    }
    void frame() {
        page_->invokeMethod(0, "run", "()V");
        page_->invokeMethod(0, "draw", "()Ljava/lang/String;");
        view_.endFrame();
        ASSERT_EQ(PageRunner::stack().top(), 0);
    }

    // The pixels of the screen rectangle, row by row.
    static std::vector<fixtures::Rgba> pixels(int x, int y, int w, int h) {
        std::vector<fixtures::Rgba> out;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                out.push_back(screenPixel(px, py));
        return out;
    }

    testing_support::TempDir home_;
    std::shared_ptr<Graphics> screen_;
    std::shared_ptr<platform::ui::TextEntryHost> host_;
    std::shared_ptr<platform::audio::SoundEngine> sound_;
    fixtures::FakeGameView view_;
    PageRunner* page_ = nullptr;
    platform::ConsoleCapture console_;
};

TEST_F(Demo, DrawsTextAndPicturesAndTakesATypedName) {
    ASSERT_FALSE(page_->isEmpty());
    EXPECT_NE(console_.printed().find("stage demo: init 480x320\n"), std::string::npos) << console_.printed();
    frame();
    EXPECT_TRUE(onGround(screenPixel(5, 200))) << "the map's ground";
    // The first badge (no flip) at (21, 220): blue border, red top-left square, yellow.
    EXPECT_TRUE(near(screenPixel(23, 222), {0x20, 0x60, 0xC0, 255}, 3));
    EXPECT_TRUE(near(screenPixel(33, 232), {0xC0, 0x20, 0x20, 255}, 3));
    EXPECT_TRUE(near(screenPixel(50, 250), {0xFF, 0xD0, 0x40, 255}, 3));
    // The second badge is mirrored top to bottom: its red square is at the bottom left.
    EXPECT_TRUE(near(screenPixel(85 + 12, 220 + 36), {0xC0, 0x20, 0x20, 255}, 3));
    // The button, and the title's ink on the background.
    EXPECT_TRUE(near(screenPixel(300, 70), {0x30, 0x80, 0xF0, 255}, 3));
    bool inked = false;
    for (int x = 20; x < 120 && !inked; ++x)
        for (int y = 16; y < 46 && !inked; ++y)
            inked = near(screenPixel(x, y), {255, 255, 255, 255}, 40);
    EXPECT_TRUE(inked);

    // A tap on the button shows the dialog.
    view_.began(300, 50);
    view_.ended();
    frame();
    ASSERT_TRUE(host_->hasShownDialog());
    EXPECT_TRUE(host_->typeText(u"Ann"));
    frame();
    EXPECT_EQ(console_.printed().find("name: Ann"), std::string::npos) << "not before it is confirmed";
    EXPECT_TRUE(host_->pressConfirm());
    frame();
    EXPECT_NE(console_.printed().find("name: Ann\n"), std::string::npos);
    EXPECT_FALSE(host_->hasShownDialog());
}

// The coin's box: 48 x 48 with its base point, the bottom centre, at (width - 60, height - 40).
TEST_F(Demo, CountsItsRunsInTheRecordStoreAndWrapsItsParagraph) {
    EXPECT_NE(console_.printed().find("visit 1\n"), std::string::npos) << console_.printed();
    frame();
    // The paragraph wraps into three lines under the greeting; the count stands on the fifth.
    for (int line : {0, 1, 2, 4}) {
        bool inked = false;
        for (int x = 20; x < 460 && !inked; ++x)
            for (int y = 96 + line * 22; y < 96 + line * 22 + 20 && !inked; ++y)
                inked = !near(screenPixel(x, y), {0x10, 0x18, 0x28, 255}, 30);
        EXPECT_TRUE(inked) << "line " << line;
    }
    BaseIO::reset();
    Rms::reset();
    console_.clear();
    start();
    EXPECT_NE(console_.printed().find("visit 2\n"), std::string::npos)
        << "kept across runs: " << console_.printed();
}

TEST_F(Demo, TheCoinSpinsOverFrames) {
    platform::VirtualClock clock;
    platform::ClockOverride useClock(clock);
    const int boxX = 480 - 60 - 24, boxY = 320 - 40 - 48;
    // The map behind the coin held still, so that only the coin changes.
    auto steadyFrame = [this] {
        BaseResMaps::getMap(u"world")->mapOffX = 0;
        frame();
    };
    steadyFrame();
    const fixtures::Rgba centre = screenPixel(boxX + 24, boxY + 24);
    EXPECT_GT(centre[0], 200) << "gold at the coin's centre";
    EXPECT_GT(centre[1], 120);
    EXPECT_LT(centre[2], 100);
    EXPECT_TRUE(onGround(screenPixel(boxX - 2, boxY + 24))) << "the ground beside it";
    const std::vector<fixtures::Rgba> first = pixels(boxX, boxY, 48, 48);

    // Within the animation's delay the picture stays; a few frames later it has turned.
    clock.advance(std::chrono::milliseconds(16));
    steadyFrame();
    EXPECT_EQ(pixels(boxX, boxY, 48, 48), first);
    for (int i = 0; i < 6; ++i) {
        clock.advance(std::chrono::milliseconds(17));
        steadyFrame();
    }
    EXPECT_NE(pixels(boxX, boxY, 48, 48), first);
    EXPECT_FALSE(console_.contains("异常")) << console_.printed();
}

TEST_F(Demo, PlaysItsMusicAndASoundOnEveryTap) {
    ASSERT_TRUE(sound_->hasDevice());
    EXPECT_TRUE(SoundManager::getInstance().isSoundPlaying());
    frame();
    EXPECT_GT(fixtures::nextPeak(*sound_), 1000) << "the theme";
    BaseResSound::stopSound();
    frame();
    EXPECT_LT(fixtures::nextPeak(*sound_), fixtures::kQuiet);
    view_.began(30, 300);
    view_.ended();
    frame();
    EXPECT_GT(fixtures::nextPeak(*sound_), 1000) << "the tap";
    EXPECT_FALSE(console_.contains("not built yet")) << console_.printed();
    EXPECT_FALSE(console_.contains("不存在")) << console_.printed();
}

TEST_F(Demo, TheMapDriftsAndTheWalkerHeadsForATouch) {
    frame();
    auto world = BaseResMaps::getMap(u"world");
    ASSERT_TRUE(world);
    EXPECT_EQ(world->mapOffX, 1);
    auto walker = BaseRes::getSprite(u"walker");
    ASSERT_TRUE(walker);
    EXPECT_EQ(walker->x, 160);  // at its target until a touch

    view_.began(380, 200);
    view_.ended();
    frame();
    const int targetX = 380 + world->mapOffX;
    for (int i = 0; i < 150 && walker->x != targetX; ++i)
        frame();
    EXPECT_EQ(walker->x, targetX);
    EXPECT_EQ(walker->y, 200);
    EXPECT_GT(world->mapOffX, 100);
    // The walker stands where the map puts it: its green body above its feet.
    EXPECT_TRUE(near(screenPixel(walker->x - world->mapOffX, 188), {0x40, 0xC0, 0x60, 255}, 3));
    EXPECT_FALSE(console_.contains("not built yet")) << console_.printed();
}

TEST_F(Demo, SaysWhenItsSdkGetsNoAnswer) {
    KxIOSAPI::waitForInitThread();
    platform::RunLoop::main().runOnce();  // the start's answer, if any
    constexpr const char* kNoAnswer = "SDK: no answer from the SDK server (network failure)\n";
    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_EQ(KxIOSAPI::getInitSDK(), 0);
    EXPECT_FALSE(console_.contains(kNoAnswer)) << "not within two seconds";
    frame();
    EXPECT_NE(console_.printed().find(kNoAnswer), std::string::npos) << console_.printed();
    EXPECT_FALSE(console_.contains("not built yet")) << console_.printed();
}

}  // namespace
