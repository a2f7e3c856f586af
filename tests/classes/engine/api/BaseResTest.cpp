// The resource API through real script pages: what each call pops and answers, sprites
// driven by name over frames on the test clock, names not held, data files through a
// channel, and resources and sprites drawn on the screen.
#include <gtest/gtest.h>

#include <chrono>

#include "classes/engine/api/BasePaint.h"
#include "classes/engine/api/BaseRes.h"
#include "classes/engine/api/SoundManager.h"
#include "classes/engine/res/HttpResChannel.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/Sprite.h"
#include "classes/engine/res/SpriteInfo.h"
#include "classes/engine/vm/NativeBindingTable.h"
#include "classes/engine/vm/NativeBindings.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/api/ApiMachine.h"
#include "tests/classes/engine/api/ScriptCallFixture.h"
#include "tests/classes/engine/graphics/GLTestEnvironment.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tests/fixtures/FakeResourceServer.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

using fixtures::near;
using fixtures::Rgba;
using fixtures::screenPixel;
using fixtures::ScriptCalls;
using std::chrono::milliseconds;

using fixtures::kBlack;
using fixtures::kBlue;
using fixtures::kGreen;
using fixtures::kRed;
using fixtures::kWhite;
using fixtures::kYellow;

constexpr const char* kPage = "scriptPages/ResCalls";

// The bundle's resources.
constexpr int kHalves = 11;   // image 40 x 20: left half red, right half blue
constexpr int kSquares = 10;  // image 20 x 10: red square, blue square; rectangles of each
constexpr int kHero =
    20;  // animation: series 0 (40 x 20, base 10,20; 2 frames), series 1 (30 x 30, base 5,6; 3 frames)
constexpr int kSmall = 21;    // animation: one series (12 x 8, base 1,2) of one frame
constexpr int kMissing = 99;  // no file

std::vector<uint8_t> halvesPicture(int w, int h) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {uint8_t(x < w / 2 ? 255 : 0), 0, uint8_t(x < w / 2 ? 0 : 255), 255});
    return fixtures::encodeRgb(w, h, rgba);
}

class ResApi : public fixtures::ResTest {
  protected:
    void SetUp() override {
        ResTest::SetUp();
        put(kHalves, resbuild::imageFile(kHalves, halvesPicture(40, 20)));
        put(kSquares,
            resbuild::imageFile(kSquares, halvesPicture(20, 10), {{0, 0, 10, 10}, {10, 0, 10, 10}}));
        resbuild::Series walk{40, 20, 10, 20, {{{kHalves, 0, 0}}, {{kSquares, 0, 0, 0, 1}}}};
        resbuild::Series jump{30, 30, 5, 6, std::vector<std::vector<resbuild::Part>>(3)};
        put(kHero, resbuild::animationFile(kHero, 100, {walk, jump}));
        resbuild::Series still{12, 8, 1, 2, std::vector<std::vector<resbuild::Part>>(1)};
        put(kSmall, resbuild::animationFile(kSmall, 50, {still}));

        screen_ = fixtures::startApiMachine();
        SoundManager::setEngine(platform::audio::SoundEngine::silent());
    }
    void TearDown() override {
        fixtures::stopApiMachine();
        ResTest::TearDown();
    }

    static fixtures::ScriptResult call(const char* name, const char* desc,
                                       std::initializer_list<fixtures::ScriptArg> args = {}) {
        return ScriptCalls::call(kPage, name, desc, args);
    }
    static std::vector<int32_t> state(const fixtures::ScriptArg& name) {
        return call("state", "(Ljava/lang/String;)[I", {name}).ints();
    }
    static int newSprite(const char* name, int id, int x, int y) {
        return call("newSprite", "(Ljava/lang/String;III)I", {name, id, x, y}).asInt();
    }
    static int newSpriteNoWait(const char* name, int id) {
        return call("newSprite", "(Ljava/lang/String;IIIZ)I", {name, id, 0, 0, 0}).asInt();
    }
    static void run(const char* name) { call("run", "(Ljava/lang/String;)V", {name}); }
    void nextFrame(int millis = 101) { clock.advance(milliseconds(millis)); }
    bool pending(int id) const {
        auto ids = ResManager::pendingIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // Does any pixel of the screen rectangle differ from black?
    static bool inked(int x, int y, int w, int h) {
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                if (!near(screenPixel(px, py), kBlack, 8)) return true;
        return false;
    }

    std::shared_ptr<Graphics> screen_;
    platform::ConsoleCapture console_;
};

// State order: series, frame, frames in series, x, y, width, height, base x, base y, isPlaying.
TEST_F(ResApi, NamesNotHeldAnswerTheirRowsValueAndChangeNothing) {
    const std::vector<int32_t> notHeld{-1, -1, 0, 0, 0, 0, 0, 0, 0, 2};
    EXPECT_EQ(state("ghost"), notHeld);
    EXPECT_EQ(state(nullptr), notHeld);
    EXPECT_EQ(call("playing", "(Ljava/lang/String;)I", {"ghost"}).asInt(), 2);
    call("play", "(Ljava/lang/String;II)V", {"ghost", 0, -1});
    call("show", "(Ljava/lang/String;IIZ)V", {"ghost", 0, 1, 1});
    call("run", "(Ljava/lang/String;)V", {"ghost"});
    call("move", "(Ljava/lang/String;II)V", {"ghost", 5, 6});
    call("setX", "(Ljava/lang/String;I)V", {"ghost", 5});
    call("setY", "(Ljava/lang/String;I)V", {nullptr, 6});
    call("setAnimation", "(Ljava/lang/String;I)V", {"ghost", kHero});
    call("drawSprite", "(Ljava/lang/String;I)V", {"ghost", 0});
    call("clearSprite", "(Ljava/lang/String;Z)V", {"ghost", 1});
    EXPECT_EQ(BaseRes::getSprite(u"ghost"), nullptr);
    EXPECT_EQ(state("ghost"), notHeld);
    EXPECT_EQ(ResManager::getRes(kHero), nullptr) << "setSpriteInfo on a name not held loads nothing";
}

TEST_F(ResApi, NewSpriteAnswersTakenUnavailableOrMade) {
    EXPECT_EQ(newSprite("hero", kHero, 100, 60), 0);
    EXPECT_EQ(state("hero"), (std::vector<int32_t>{0, 0, 2, 100, 60, 40, 20, 10, 20, 1}));
    EXPECT_EQ(newSprite("hero", kSmall, 7, 8), 2) << "a name already held";
    EXPECT_EQ(state("hero")[3], 100) << "and nothing changed";
    EXPECT_EQ(ResManager::getRes(kSmall), nullptr) << "the name is checked before the resource is asked for";
    EXPECT_EQ(newSprite("picture", kHalves, 0, 0), 1) << "an image is no animation";
    EXPECT_EQ(call("newSprite", "(Ljava/lang/String;III)I", {nullptr, kHero, 0, 0}).asInt(), 2);

    // Without waiting, an animation not loaded yet is queued; a later frame finds it.
    EXPECT_EQ(newSpriteNoWait("small", kSmall), 1);
    EXPECT_TRUE(pending(kSmall));
    EXPECT_EQ(BaseRes::getSprite(u"small"), nullptr);
    ResManager::loaderPass();
    EXPECT_EQ(newSpriteNoWait("small", kSmall), 0);
    EXPECT_EQ(state("small")[5], 12);

    // Waiting for an animation nobody can give ends after the main thread's time limit.
    const int64_t before = elapsedMillis();
    EXPECT_EQ(newSprite("lost", kMissing, 0, 0), 1);
    EXPECT_GE(elapsedMillis() - before, ResManager::kMainWaitMillis);
    EXPECT_TRUE(console_.contains("异常，主线程载入资源超时：99"));
}

TEST_F(ResApi, SpritesPlayOverFramesOnTheClock) {
    ASSERT_EQ(newSprite("hero", kHero, 100, 60), 0);
    call("play", "(Ljava/lang/String;II)V", {"hero", 0, -1});
    EXPECT_EQ(call("playing", "(Ljava/lang/String;)I", {"hero"}).asInt(), 0);
    run("hero");
    EXPECT_EQ(state("hero")[1], 1) << "a new sprite advances on its first tick";
    run("hero");
    EXPECT_EQ(state("hero")[1], 1) << "not before the delay has passed";
    nextFrame();
    run("hero");
    EXPECT_EQ(state("hero")[1], 0) << "a negative loop starts over";
    EXPECT_EQ(state("hero")[9], 0);

    // Series 1 (three frames) once more than asked: twice, then stopped on frame 0.
    call("play", "(Ljava/lang/String;II)V", {"hero", 1, 1});
    EXPECT_EQ(state("hero"), (std::vector<int32_t>{1, 0, 3, 100, 60, 30, 30, 5, 6, 0}));
    int ticks = 0;
    while (call("playing", "(Ljava/lang/String;)I", {"hero"}).asInt() == 0 && ticks < 20) {
        nextFrame();
        run("hero");
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(state("hero")[1], 0);

    // showFrame takes frames in range only, and can stop a sprite but never start one.
    call("show", "(Ljava/lang/String;IIZ)V", {"hero", 1, 2, 1});
    EXPECT_EQ(state("hero")[1], 2);
    EXPECT_EQ(state("hero")[9], 1);
    call("show", "(Ljava/lang/String;IIZ)V", {"hero", 1, 99, 0});
    EXPECT_EQ(state("hero")[1], 2);
    call("play", "(Ljava/lang/String;II)V", {"hero", 0, -1});
    call("show", "(Ljava/lang/String;IIZ)V", {"hero", 0, 1, 0});
    EXPECT_EQ(state("hero")[9], 1);

    call("move", "(Ljava/lang/String;II)V", {"hero", 5, 6});
    EXPECT_EQ(state("hero")[3], 5);
    EXPECT_EQ(state("hero")[4], 6);
    call("setX", "(Ljava/lang/String;I)V", {"hero", -7});
    call("setY", "(Ljava/lang/String;I)V", {"hero", 9});
    EXPECT_EQ(state("hero")[3], -7);
    EXPECT_EQ(state("hero")[4], 9);
}

TEST_F(ResApi, SetSpriteInfoTakesALoadedAnimationOnly) {
    ASSERT_EQ(newSprite("hero", kHero, 0, 0), 0);
    call("show", "(Ljava/lang/String;IIZ)V", {"hero", 1, 2, 0});
    call("setAnimation", "(Ljava/lang/String;I)V", {"hero", kSmall});
    EXPECT_EQ(state("hero")[5], 30) << "not loaded yet: still the old animation";
    EXPECT_TRUE(pending(kSmall));
    call("setAnimation", "(Ljava/lang/String;I)V", {"hero", kHalves});
    ResManager::loaderPass();
    call("setAnimation", "(Ljava/lang/String;I)V", {"hero", kHalves});
    EXPECT_EQ(state("hero")[5], 30) << "an image is not taken";
    call("setAnimation", "(Ljava/lang/String;I)V", {"hero", kSmall});
    // The series and frame are kept within the new animation.
    EXPECT_EQ(state("hero"), (std::vector<int32_t>{0, 0, 1, 0, 0, 12, 8, 1, 2, 1}));
}

TEST_F(ResApi, ClearingSpritesForgetsThemAndEmptiesTheirAnimationsSlot) {
    ASSERT_EQ(newSprite("a", kHero, 0, 0), 0);
    ASSERT_EQ(newSprite("b", kHero, 0, 0), 0);
    ASSERT_EQ(newSprite("c", kSmall, 0, 0), 0);
    std::shared_ptr<Sprite> b = BaseRes::getSprite(u"b");
    call("clearSprite", "(Ljava/lang/String;Z)V", {"a", 1});
    EXPECT_EQ(call("playing", "(Ljava/lang/String;)I", {"a"}).asInt(), 2);
    EXPECT_EQ(ResManager::getRes(kHero), nullptr);
    EXPECT_NE(ResManager::getRes(kSmall), nullptr);
    EXPECT_EQ(state("b")[5], 40) << "another sprite keeps the animation it holds";

    call("clearSprites", "(Z)V", {0});
    EXPECT_EQ(BaseRes::getSprite(u"b"), nullptr);
    EXPECT_EQ(BaseRes::getSprite(u"c"), nullptr);
    EXPECT_EQ(b->getSpriteInfo(), nullptr) << "cleared sprites let their animation go";
    EXPECT_EQ(ResManager::getRes(kSmall), nullptr);
    EXPECT_EQ(newSprite("a", kHero, 0, 0), 0) << "the name is free again";
}

TEST_F(ResApi, SortSpriteOrdersNamesByYKeepingTheOrderOfEqualOnes) {
    ASSERT_EQ(newSprite("a", kHero, 0, 30), 0);
    ASSERT_EQ(newSprite("b", kHero, 0, 10), 0);
    ASSERT_EQ(newSprite("c", kHero, 0, 30), 0);
    ASSERT_EQ(newSprite("d", kHero, 0, -5), 0);
    // An array the script made, with a null entry and a name not held.
    EXPECT_EQ(
        call("sortJoined",
             "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
             {"a", "b", "ghost", "c"})
            .text(),
        "b,a,c");
    EXPECT_EQ(
        call("sortJoined",
             "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
             {"c", "a", "d", "b"})
            .text(),
        "d,b,c,a");
    auto sorted = call("sort", "([Ljava/lang/String;)[Ljava/lang/String;", {nullptr});
    ASSERT_NE(asArray(sorted.object()), nullptr);
    EXPECT_EQ(asArray(sorted.object())->getLength(), 0) << "no names give an empty array";
}

TEST_F(ResApi, ResourcesAreMeasuredQueuedAndCleared) {
    struct Case {
        int id, param, width, height;
    };
    const Case cases[] = {
        {kHalves, 0, 40, 20}, {kSquares, 5, 20, 10}, {kHero, 0, 40, 20},
        {kHero, 1, 30, 30},   {kHero, 9, 30, 30},    {kHero, -3, 40, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call("size", "(II)[I", {c.id, c.param}).ints(), (std::vector<int32_t>{c.width, c.height}))
            << c.id << " param " << c.param;

    // isResExist: false and queued at first, true once the loader has filed it.
    EXPECT_FALSE(call("exists", "(I)Z", {kSmall}).asInt());
    EXPECT_TRUE(pending(kSmall));
    ResManager::loaderPass();
    EXPECT_TRUE(call("exists", "(I)Z", {kSmall}).asInt());

    call("clear", "(I)V", {kSmall});
    EXPECT_EQ(ResManager::getRes(kSmall), nullptr);
    EXPECT_NE(ResManager::getRes(kHero), nullptr);
    call("clearAll", "()V");
    EXPECT_EQ(ResManager::getRes(kHero), nullptr);
    EXPECT_EQ(ResManager::getRes(kHalves), nullptr);
    call("size", "(II)[I", {kHero, 0});
    call("checkClearAll", "()V");
    EXPECT_EQ(ResManager::getRes(kHero), nullptr);

    // A budget far below zero keeps requests without waiting from being queued.
    call("budget", "(I)V", {-20000});
    EXPECT_EQ(ResManager::resBufSize(), -20000);
    EXPECT_FALSE(call("exists", "(I)Z", {kSmall}).asInt());
    EXPECT_FALSE(pending(kSmall));
}

TEST_F(ResApi, ChannelAndLoaderRows) {
    call("channelMaxSize", "(I)V", {4096});
    EXPECT_FALSE(call("channelFull", "()Z").asInt());
    const char* channelDesc = "(Ljava/lang/String;Ljava/lang/String;I)V";
    call("httpChannel", channelDesc, {"http://127.0.0.1:1/", "res/", 1024});
    auto first = std::dynamic_pointer_cast<HttpResChannel>(ResManager::currentChannel());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->SERVER_URL, "http://127.0.0.1:1/");
    EXPECT_EQ(first->RES_PATH, "res/");
    EXPECT_EQ(first->maxPacketSize, 1024);
    call("httpChannel", channelDesc, {"http://127.0.0.1:2/", "res/", 1024});
    auto second = ResManager::currentChannel();
    EXPECT_NE(second, first);
    // Refused: no room for a chunk, or a missing string; the current channel stays.
    call("httpChannel", channelDesc, {"http://127.0.0.1:3/", "res/", 1});
    call("httpChannel", channelDesc, {nullptr, "res/", 1024});
    EXPECT_EQ(ResManager::currentChannel(), second);

    call("closeLoading", "()V");
    EXPECT_TRUE(ResManager::isClosing());
    EXPECT_FALSE(ResManager::isRunning());
    call("init", "()V");
    EXPECT_TRUE(ResManager::isRunning()) << "init starts the loader";
    ResManager::shutdown();
}

TEST_F(ResApi, DataFilesComeThroughTheChannelOnce) {
    auto channel = std::make_shared<fixtures::FakeChannel>();
    channel->serveData("level.bin", {1, 2, 3});
    channel->serveData("now.bin", {9});
    ResManager::addResChannel(channel);
    const char* desc = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Z)[B";
    auto bytesOf = [](const fixtures::ScriptResult& result) {
        NSBaseArray* array = asArray(result.object());
        return array ? *array->getData() : std::vector<uint8_t>{99};
    };

    EXPECT_EQ(call("data", desc, {"http://srv", "files/", "level.bin", 0}).object(), nullptr);
    EXPECT_EQ(ResManager::dataRequestNames(), std::vector<std::string>{"level.bin"});
    ResManager::loaderPass();
    EXPECT_EQ(bytesOf(call("data", desc, {"http://srv", "files/", "level.bin", 0})),
              (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(call("data", desc, {"http://srv", "files/", "level.bin", 0}).object(), nullptr)
        << "collected bytes are gone; the file is asked for anew";
    EXPECT_EQ(ResManager::dataRequestNames(), std::vector<std::string>{"level.bin"});

    EXPECT_EQ(bytesOf(call("data", desc, {"http://srv", "files/", "now.bin", 1})), (std::vector<uint8_t>{9}));
    EXPECT_EQ(call("data", desc, {nullptr, "files/", "x.bin", 0}).object(), nullptr);
    EXPECT_EQ(call("data", desc, {"http://srv", "files/", nullptr, 1}).object(), nullptr);
    EXPECT_EQ(ResManager::dataRequestNames(), std::vector<std::string>{"level.bin"});
}

// Every row called natively on a marked stack: it takes exactly its descriptor's arguments
// (ints -1, references null) and pushes one value of the result's kind, or none.
TEST_F(ResApi, EveryRowTakesItsArgumentsAndPushesItsResult) {
    constexpr int32_t kMarker = 0x5EED;
    int rows = 0;
    for (const NativeMethodRow& row : NativeBindingTable::rows()) {
        if (row.code < 351 || row.code > 450) continue;
        if (row.code == 351) continue;  // starts the loader thread: ChannelAndLoaderRows
        SCOPED_TRACE(std::to_string(row.code) + " " + std::string(row.name) + std::string(row.descriptor));
        ++rows;
        PageRunner::pushInt(kMarker);
        const std::string_view desc = row.descriptor;
        fixtures::pushDefaultArguments(desc);
        ASSERT_TRUE(NativeBindings::invokeFromStack(row.code, row.descriptor));
        const char result = desc[desc.find(')') + 1];
        ASSERT_EQ(PageRunner::stack().top(), result == 'V' ? 1 : 2);
        if (result != 'V') {
            const StackKind kind = PageRunner::stack().at(2).kind;
            EXPECT_EQ(kind, result == '[' ? StackKind::Reference : StackKind::Int);
            PageRunner::pop();
        }
        EXPECT_EQ(PageRunner::popInt(), kMarker);
    }
    EXPECT_EQ(rows, 85);
}

TEST_F(ResApi, MapAndSoundRowsAnswerForNamesNotHeld) {
    call("oldRows", "()V");
    // Maps answer as for a name not held (runMap -1, everything else 0, null or false; a
    // second buffer map under a taken name 100): 99 in all. The sound rows work on the
    // silent engine: no music (getSoundState -1, x 10), volumes (x 100) at 100 first and
    // then at the 50 the page set.
    EXPECT_EQ(call("mapsAndSound", "()I").asInt(), 99 + 10000 - 10 + 10000);
    EXPECT_EQ(call("mapsAndSound", "()I").asInt(), 99 + 5000 - 10 + 5000);
    EXPECT_FALSE(console_.contains("is not built yet")) << console_.printed();
    EXPECT_TRUE(console_.contains("播放的音乐文件不存在：a.mp3"));
}

TEST_F(ResApi, DrawPngDrawsImagesAndAnAnimationsFirstFrame) {
    call("draw", "(IIII)V", {kHalves, 200, 100, 0});
    EXPECT_TRUE(near(screenPixel(205, 105), kRed));
    EXPECT_TRUE(near(screenPixel(235, 115), kBlue));
    EXPECT_FALSE(inked(241, 100, 5, 20));
    call("draw", "(IIII)V", {kHalves, 200, 130, 2});
    EXPECT_TRUE(near(screenPixel(205, 135), kBlue)) << "flipped left to right";

    // An animation: frame 0 of series 0 with its top-left corner at (x - base x, y - base y).
    call("draw", "(IIII)V", {kHero, 300, 200, 0});
    EXPECT_TRUE(near(screenPixel(291, 181), kRed));
    EXPECT_TRUE(near(screenPixel(328, 198), kBlue));
    EXPECT_FALSE(inked(300 - 10, 200, 40, 3));

    // A sub-rectangle of the picture, flipped; nothing for an animation or a missing id.
    call("drawPart", "(IIIIIIIIZ)V", {kHalves, 20, 20, 10, 0, 20, 10, 2, 1});
    EXPECT_TRUE(near(screenPixel(22, 25), kBlue));
    EXPECT_TRUE(near(screenPixel(38, 25), kRed));
    EXPECT_FALSE(inked(20, 30, 20, 5));
    call("drawPart", "(IIIIIIIIZ)V", {kHero, 60, 20, 0, 0, 20, 10, 0, 1});
    call("drawPart", "(IIIIIIIIZ)V", {kMissing, 60, 20, 0, 0, 20, 10, 0, 0});
    EXPECT_FALSE(inked(60, 20, 20, 10));
    EXPECT_TRUE(pending(kMissing));
}

TEST_F(ResApi, DrawPngWithoutWaitingDrawsOnceTheLoaderHasTheResource) {
    call("draw", "(IIIIZ)V", {kSquares, 100, 50, 0, 0});
    EXPECT_FALSE(inked(100, 50, 20, 10));
    EXPECT_TRUE(pending(kSquares));
    ResManager::loaderPass();
    call("draw", "(IIIIZ)V", {kSquares, 100, 50, 0, 0});
    EXPECT_TRUE(near(screenPixel(101, 51), kRed));
    EXPECT_TRUE(near(screenPixel(118, 58), kBlue));
}

TEST_F(ResApi, ClearImgKeepsTheCacheAndClearAllImgEmptiesIt) {
    call("draw", "(IIII)V", {kHalves, 0, 0, 0});
    const int64_t decoded = Png::decodeCount();
    call("clearPictures", "(I)V", {kHalves});
    call("draw", "(IIII)V", {kHalves, 0, 0, 0});
    EXPECT_EQ(Png::decodeCount(), decoded) << "taken from the cache";
    call("clearAllPictures", "()V");
    call("draw", "(IIII)V", {kHalves, 0, 0, 0});
    EXPECT_EQ(Png::decodeCount(), decoded + 1);
    call("checkClearAllPictures", "()V");
    call("draw", "(IIII)V", {kHalves, 0, 0, 0});
    EXPECT_EQ(Png::decodeCount(), decoded + 2);
    EXPECT_NE(ResManager::getRes(kHalves), nullptr) << "pictures go, the resource stays";
}

// The frame box of the hero's walk is 40 x 20 with its base point at (10, 20): the left
// half of its one part is red, the right half blue.
TEST_F(ResApi, DrawSpriteMirrorsTheFrameAboutTheBasePoint) {
    ASSERT_EQ(newSprite("hero", kHero, 100, 60), 0);
    struct Case {
        int flip;
        int boxX, boxY;  // the frame box's top-left corner on the screen
        bool redLeft;
    };
    const Case cases[] = {
        {0, 90, 40, true},   // box 90..130
        {2, 70, 40, false},  // mirrored left to right: box 70..110
        {1, 90, 60, true},   // upside down: box below the base point
        {3, 70, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flip " + std::to_string(c.flip));
        fixtures::resetScreen();
        call("drawSprite", "(Ljava/lang/String;I)V", {"hero", c.flip});
        EXPECT_TRUE(near(screenPixel(c.boxX + 1, c.boxY + 1), c.redLeft ? kRed : kBlue));
        EXPECT_TRUE(near(screenPixel(c.boxX + 38, c.boxY + 18), c.redLeft ? kBlue : kRed));
        EXPECT_FALSE(inked(c.boxX - 4, c.boxY, 3, 20)) << "nothing left of the box";
        EXPECT_FALSE(inked(c.boxX + 41, c.boxY, 3, 20)) << "nothing right of the box";
        EXPECT_FALSE(inked(c.boxX, c.boxY == 40 ? 61 : 37, 40, 2)) << "nothing on the other side of the base";
    }

    // Frame 1 shows the blue square (rectangle 1 of the squares) at the box's corner.
    fixtures::resetScreen();
    call("show", "(Ljava/lang/String;IIZ)V", {"hero", 0, 1, 0});
    call("drawSprite", "(Ljava/lang/String;I)V", {"hero", 0});
    EXPECT_TRUE(near(screenPixel(91, 41), kBlue));
    EXPECT_FALSE(inked(101, 40, 29, 20));
}

// A resource neither the bundle nor the table holds comes from the resource server
// through the channel the page adds, in chunks, and is drawn once the loader has it; the
// server's faults leave it missing and the page running.
TEST_F(ResApi, MissingResourceIsFetchedThroughTheHttpChannelAndDrawn) {
    testing_support::TempDir files;
    fixtures::FakeResourceServer server(files.path());
    ASSERT_TRUE(server.start());
    constexpr int kRemote = 500, kBroken = 501;
    fixtures::writeBytes(files / "res" / "500.dat", resbuild::imageFile(kRemote, halvesPicture(40, 20)));
    fixtures::writeBytes(files / "res" / "501.dat", resbuild::imageFile(kBroken, halvesPicture(40, 20)));
    call("httpChannel", "(Ljava/lang/String;Ljava/lang/String;I)V", {server.base().c_str(), "res/", 65});

    server.inject(fixtures::FakeResourceServer::Fault::ServerError);
    call("draw", "(IIIIZ)V", {kBroken, 10, 10, 0, 0});
    ResManager::loaderPass();
    call("draw", "(IIIIZ)V", {kBroken, 10, 10, 0, 0});
    EXPECT_FALSE(inked(10, 10, 40, 20));
    EXPECT_FALSE(ResManager::getRes(kBroken));
    server.inject(fixtures::FakeResourceServer::Fault::None);

    call("draw", "(IIIIZ)V", {kRemote, 100, 50, 0, 0});
    EXPECT_FALSE(inked(100, 50, 40, 20));
    while (!ResManager::pendingIds().empty() && server.chunkRequests().size() < 100)
        ResManager::loaderPass();
    call("draw", "(IIIIZ)V", {kRemote, 100, 50, 0, 0});
    EXPECT_TRUE(near(screenPixel(105, 55), kRed));
    EXPECT_TRUE(near(screenPixel(135, 65), kBlue));
    EXPECT_GT(server.chunkRequests().size(), 2u) << "more than one packet";
}

}  // namespace
