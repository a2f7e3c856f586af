// The resource manager: the table, the bundle's files, queueing, waits and their time
// limits, channels, data files, the map hand-off, and the loader thread itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <chrono>
#include <thread>

#include "classes/engine/res/BufferMapTarget.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tools/resbuild/ResFileBuilder.h"
#include "tests/platform/foundation/Waits.h"

namespace {

using fixtures::Bytes;
using fixtures::FakeChannel;
using std::chrono::milliseconds;

// A small image resource whose width tells files apart.
Bytes imageOfWidth(int id, int width) {
    // Builds one opaque white row of width pixels with 4 bytes each, so width 7 gives 28 bytes.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4, 255);
    return resbuild::imageFile(id, fixtures::encodeRgba(width, 1, rgba));
}

int widthOf(const std::shared_ptr<Res>& res) {
    // Returns -1 for a missing resource so EXPECT_EQ can tell "none" apart from any real width.
    return res ? Res::getWidth(res.get(), 0) : -1;
}

class ResManagerTest : public fixtures::ResTest {};

TEST_F(ResManagerTest, IdsOutsideSixteenBitsGiveNoneAndQueueNothing) {
    // Negative ids and ids of 32768 or more are refused in both wait modes, and addResToBuf files
    // nothing for them.
    for (int id : {-1, -32768, 32768, 1 << 30}) {
        for (bool wait : {false, true}) {
            EXPECT_FALSE(ResManager::getRes(id, wait)) << id;
            EXPECT_FALSE(ResManager::readRes(id, wait, false)) << id;
        }
        ResManager::addResToBuf(id, std::make_shared<Res>());
    }
    EXPECT_TRUE(ResManager::pendingIds().empty());
    // The table stays at 8000 entries, so even 1 << 30 did not make it grow.
    EXPECT_EQ(ResManager::tableSize(), 8000u);
    // No virtual time passed, so none of the waiting calls paused.
    EXPECT_EQ(elapsedMillis(), 0);
}

TEST_F(ResManagerTest, MissingIdIsQueuedOnceWithoutWaiting) {
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ResManager::getRes(5, false));
    EXPECT_FALSE(ResManager::getRes(6, false));
    // Id 5, asked for three times, is queued once, and ids keep the order in which they were first
    // asked for.
    EXPECT_EQ(ResManager::pendingIds(), (std::vector<int16_t>{5, 6}));
}

TEST_F(ResManagerTest, LocalFileIsReturnedAtOnceWhenWaiting) {
    put(3, imageOfWidth(3, 7));
    auto res = ResManager::getRes(3, true);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->islocalRes);
    EXPECT_EQ(widthOf(res), 7);
    // A later call without waiting returns the very object filed by the waiting read.
    EXPECT_EQ(ResManager::getRes(3), res);
    EXPECT_TRUE(ResManager::pendingIds().empty());
    EXPECT_EQ(elapsedMillis(), 0);
}

TEST_F(ResManagerTest, FileIsFiledUnderTheIdAskedFor) {
    put(8, imageOfWidth(9, 3));  // 8.dat says it is 9
    auto res = ResManager::getRes(8, true);
    ASSERT_TRUE(res);
    // The resource keeps the id from inside the file, but the table files it under 8, and slot 9
    // stays empty.
    EXPECT_EQ(res->resId, 9);
    EXPECT_EQ(ResManager::getRes(8), res);
    EXPECT_FALSE(ResManager::getRes(9));
}

TEST_F(ResManagerTest, TableGrowsForLargeIdsAndClearsAll) {
    auto res = std::make_shared<Res>();
    ResManager::addResToBuf(9000, res);
    // Filing id 9000 grows the table to 9500 entries. clearAllBuffer later empties every slot but
    // keeps that size.
    EXPECT_EQ(ResManager::tableSize(), 9500u);
    EXPECT_EQ(ResManager::getRes(9000), res);
    ResManager::addResToBuf(100, std::make_shared<Res>());
    ResManager::clearAllBuffer(false);
    EXPECT_FALSE(ResManager::getRes(9000));
    EXPECT_FALSE(ResManager::getRes(100));
    EXPECT_EQ(ResManager::tableSize(), 9500u);
    EXPECT_FALSE(ResManager::getRes(9600));  // outside the table
    // Clearing an id past the table's end must simply do nothing.
    ResManager::clearRes(9600);
    ResManager::clearImg(9600);
}

TEST_F(ResManagerTest, IpadTakesTwoIdsFromItsOwnFolder) {
    for (int id : {1622, 1623, 1844}) {
        put(id, imageOfWidth(id, 1), "data");
        put(id, imageOfWidth(id, 2), "ipadData");
    }
    // The width marks the folder: 1 for "data" and 2 for "ipadData".
    EXPECT_EQ(widthOf(ResManager::getRes(1622, true)), 1);
    // Without this clear, 1622 would come from the table rather than being read again from the
    // iPad folder.
    ResManager::clearAllBuffer(false);
    ResManager::setIsIpad(true);
    EXPECT_EQ(widthOf(ResManager::getRes(1622, true)), 2);
    // Id 1623 still comes from "data" on iPad, while 1622 and 1844 come from "ipadData".
    EXPECT_EQ(widthOf(ResManager::getRes(1623, true)), 1);
    EXPECT_EQ(widthOf(ResManager::getRes(1844, true)), 2);
}

TEST_F(ResManagerTest, NegativeBudgetStopsQueueing) {
    ResManager::setResBufSize(-20000);
    // With a negative budget the id is neither returned nor queued.
    EXPECT_FALSE(ResManager::getRes(7, false));
    EXPECT_TRUE(ResManager::pendingIds().empty());
    // The check is done in 64 bits: the largest budget does not wrap to negative.
    ResManager::setResBufSize(2147483647);
    EXPECT_FALSE(ResManager::getRes(7, false));
    EXPECT_EQ(ResManager::pendingIds(), (std::vector<int16_t>{7}));
}

TEST_F(ResManagerTest, WaitGivesUpAfterSixtySeconds) {
    platform::ConsoleCapture console;
    EXPECT_FALSE(ResManager::getRes(99, true));
    // The lower bound is 60001 ms, and the upper bound allows one more 50 ms pause beyond it.
    EXPECT_GE(elapsedMillis(), 60001);
    EXPECT_LT(elapsedMillis(), 60001 + 50 + 1);
    EXPECT_TRUE(console.contains("异常，主线程载入资源超时：99"));
    // Giving up does not remove the id from the queue.
    EXPECT_EQ(ResManager::pendingIds(), (std::vector<int16_t>{99}));
}

TEST_F(ResManagerTest, FailedResourcesAreReportedOnceUntilClearedOrAChannelComes) {
    // These bytes do not parse as a resource.
    put(71, {0x00, 0x47, 0x01, 0x00});                                 // damaged
    // A folder in place of the file means the path exists but cannot be read as a file.
    std::filesystem::create_directories(bundle.path() / "data" / "72.dat");  // cannot be read
    platform::ConsoleCapture console;
    for (int round = 0; round < 3; ++round) {
        for (int id : {70, 71, 72})
            EXPECT_FALSE(ResManager::getRes(id, false));
        // Each loaderPass runs one loader pass on the test thread, so three rounds try each id
        // three times.
        ResManager::loaderPass();
    }
    for (const char* report : {"resource 70: data/70.dat is not in the bundle", "resource 71: body of kind 1",
                               "resource 72: data/72.dat cannot be read"}) {
        // Each kind of failure must be reported exactly once across the three rounds.
        const auto lines = console.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(report) != std::string::npos; }),
                  1)
            << report;
    }
    // Nobody can give them: they leave the queue, and a wait for one ends at once.
    EXPECT_TRUE(ResManager::pendingIds().empty());
    const int64_t before = elapsedMillis();
    // A waiting request for a failed id returns without pausing at all.
    EXPECT_FALSE(ResManager::getRes(70, true));
    EXPECT_EQ(elapsedMillis(), before);
    // Clearing the id, or a new channel, makes them worth reading again.
    put(70, imageOfWidth(70, 3));
    // Even with the file now present, id 70 stays failed until it is cleared.
    EXPECT_FALSE(ResManager::getRes(70, false));
    ResManager::clearRes(70);
    EXPECT_EQ(widthOf(ResManager::getRes(70, true)), 3);
    auto channel = std::make_shared<FakeChannel>();
    channel->serve(72, imageOfWidth(72, 2));
    // Adding a channel makes failed ids worth trying again, so 72 is read through it.
    ResManager::addResChannel(channel);
    EXPECT_EQ(widthOf(ResManager::readRes(72, true, false)), 2);
}

TEST_F(ResManagerTest, ChannelGivesItsResourceUnderTheRequestedId) {
    auto channel = std::make_shared<FakeChannel>();
    channel->serve(50, imageOfWidth(51, 4));
    ResManager::addResChannel(channel);
    // FakeChannel completes on request, so even a read that does not wait gets the resource from
    // the channel.
    auto res = ResManager::readRes(50, false, false);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->resId, 50);
    EXPECT_FALSE(res->islocalRes);
    EXPECT_EQ(ResManager::getRes(50), res);
    EXPECT_EQ(channel->resRequests(), (std::vector<int>{50}));
    EXPECT_EQ(channel->repaintFlags(), (std::vector<bool>{true}));  // not the loader thread
    // After taking the resource, the manager removes it from the channel exactly once.
    EXPECT_EQ(channel->removals(50), 1);
    // Local reads never ask the channel.
    EXPECT_FALSE(ResManager::readRes(52, true, true));
    EXPECT_EQ(channel->resRequests().size(), 1u);
}

TEST_F(ResManagerTest, ChannelWaitGivesUpAfterTwentyFiveSeconds) {
    auto channel = std::make_shared<FakeChannel>();
    ResManager::addResChannel(channel);
    EXPECT_FALSE(ResManager::readRes(60, true, false));
    EXPECT_GE(elapsedMillis(), 25001);
    EXPECT_LT(elapsedMillis(), 25001 + 50 + 1);
    // The id is removed from the channel even though the channel never gave it.
    EXPECT_EQ(channel->removals(60), 1);
}

TEST_F(ResManagerTest, ChannelsAreReplacedAndDropped) {
    auto first = std::make_shared<FakeChannel>();
    auto second = std::make_shared<FakeChannel>();
    ResManager::addResChannel(first);
    ResManager::addResChannel(second);
    // Adding a second channel closes the first.
    EXPECT_TRUE(first->closed());
    EXPECT_EQ(ResManager::currentChannel(), second);
    ResManager::initManager();  // drops the channel without closing it
    EXPECT_FALSE(ResManager::currentChannel());
    EXPECT_FALSE(second->closed());
}

TEST_F(ResManagerTest, LoaderPassFilesPendingIdsNewestFirst) {
    auto channel = std::make_shared<FakeChannel>();
    for (int id : {1, 2, 3})
        channel->serve(id, imageOfWidth(id, id));
    ResManager::addResChannel(channel);
    for (int id : {1, 2, 3, 4})
        ResManager::getRes(id, false);
    // A pass that had work returns true.
    EXPECT_TRUE(ResManager::loaderPass());
    // The four pending ids are asked for newest first: 4, 3, 2, then 1.
    EXPECT_EQ(channel->resRequests(), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(channel->repaintFlags(), (std::vector<bool>{true, true, true, true}));
    // Only 4 stays queued, since the channel never served it.
    EXPECT_EQ(ResManager::pendingIds(), (std::vector<int16_t>{4}));  // nobody has 4
    for (int id : {1, 2, 3})
        EXPECT_EQ(widthOf(ResManager::getRes(id, false)), id);
    // Four ids with a 50 ms pause between neighbours give 3 × 50 = 150 ms.
    EXPECT_EQ(elapsedMillis(), 150);  // 50 ms between ids
}

TEST_F(ResManagerTest, IdlePassRests) {
    // An idle pass returns false and rests 50 ms.
    EXPECT_FALSE(ResManager::loaderPass());
    EXPECT_EQ(elapsedMillis(), 50);
}

TEST_F(ResManagerTest, CloseLoadingListEmptiesBothLists) {
    for (bool withChannel : {false, true}) {
        SCOPED_TRACE(withChannel ? "with a channel" : "without a channel");
        if (withChannel) ResManager::addResChannel(std::make_shared<FakeChannel>());
        ResManager::getRes(5, false);
        ResManager::getRes(6, false);
        ResManager::getData("http://s/", "p/", "a.bin", false);
        ResManager::getData("http://s/", "p/", "b.bin", false);
        ResManager::closeLoadingList();
        // closeLoadingList only sets the closing flag. The next pass empties both lists and clears
        // the flag, with or without a channel.
        EXPECT_TRUE(ResManager::isClosing());
        ResManager::loaderPass();
        EXPECT_TRUE(ResManager::pendingIds().empty());
        EXPECT_TRUE(ResManager::dataRequestNames().empty());
        EXPECT_FALSE(ResManager::isClosing());
    }
}

TEST_F(ResManagerTest, DataFilesAreCollectedOnce) {
    auto channel = std::make_shared<FakeChannel>();
    channel->serveData("a.bin", {1, 2, 3});
    ResManager::addResChannel(channel);
    EXPECT_FALSE(ResManager::getData("http://s/", "p/", "a.bin", false));
    // The same name is queued only once.
    EXPECT_FALSE(ResManager::getData("http://s/", "p/", "a.bin", false));
    EXPECT_EQ(ResManager::dataRequestNames(), (std::vector<std::string>{"a.bin"}));
    ResManager::loaderPass();
    EXPECT_TRUE(ResManager::dataRequestNames().empty());
    // The single-argument getData only looks: the bytes are still there for the next call.
    ASSERT_TRUE(ResManager::getData("a.bin"));
    // The four-argument call hands the bytes over and drops them from the manager.
    auto bytes = ResManager::getData("http://s/", "p/", "a.bin", false);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (Bytes{1, 2, 3}));
    EXPECT_FALSE(ResManager::getData("a.bin"));
    // With nothing held, this call queues a.bin again, as the next check shows.
    EXPECT_FALSE(ResManager::getData("http://s/", "p/", "a.bin", false));
    // A missing string gives none and asks for nothing.
    EXPECT_FALSE(ResManager::getData(std::nullopt, "p/", "c.bin", false));
    EXPECT_EQ(ResManager::dataRequestNames(), (std::vector<std::string>{"a.bin"}));
}

TEST_F(ResManagerTest, WaitingDataRequestAsksTheChannelAtOnce) {
    // Without a channel, a waiting data request returns none.
    EXPECT_FALSE(ResManager::getData("http://s/", "p/", "a.bin", true));  // no channel
    auto channel = std::make_shared<FakeChannel>();
    channel->serveData("a.bin", {9});
    ResManager::addResChannel(channel);
    auto bytes = ResManager::getData("http://s/", "p/", "a.bin", true);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (Bytes{9}));
    // The manager removed the name from the channel after collecting it.
    EXPECT_FALSE(channel->getData("a.bin"));  // removed from the channel
    EXPECT_TRUE(ResManager::dataRequestNames().empty());
}

TEST_F(ResManagerTest, FailedDataRequestIsRetriedAfterAMinute) {
    auto channel = std::make_shared<FakeChannel>();
    ResManager::addResChannel(channel);
    ResManager::getData("http://s/", "p/", "late.bin", false);
    ResManager::loaderPass();
    EXPECT_EQ(channel->dataRequests().size(), 1u);
    clock.advance(milliseconds(30000));
    ResManager::loaderPass();
    // Thirty seconds after the failed request is not yet time to ask again.
    EXPECT_EQ(channel->dataRequests().size(), 1u);
    channel->serveData("late.bin", {7});
    clock.advance(milliseconds(30000));
    ResManager::loaderPass();
    // Sixty seconds after the first request, the name is asked for a second time.
    EXPECT_EQ(channel->dataRequests().size(), 2u);
    EXPECT_TRUE(ResManager::getData("late.bin"));
}

class FakeBufferMap : public BufferMapTarget {
  public:
    // Records each delivered block so the test can check order and identity.
    void loadRectArea(const platform::BytesPtr& data) override { loaded.push_back(data); }
    std::vector<platform::BytesPtr> loaded;
};

TEST_F(ResManagerTest, MapHandOversAreTakenInOrderWithTheirOwnMap) {
    auto first = std::make_shared<FakeBufferMap>();
    auto second = std::make_shared<FakeBufferMap>();
    auto block = [](uint8_t b) { return std::make_shared<platform::Bytes>(platform::Bytes{b}); };
    auto a1 = block(1), b1 = block(2), a2 = block(3);
    ResManager::handOverBufferMap(first, a1);
    ResManager::handOverBufferMap(second, b1);
    // Two blocks queued for one map are delivered to it in the order handed over.
    ResManager::handOverBufferMap(first, a2);  // a second delivery before the loader's pass
    std::weak_ptr<FakeBufferMap> released = second;
    second.reset();  // the queue keeps the map alive until its block was handed over
    // One queue entry per hand-off: three, even with two for the same map.
    EXPECT_EQ(ResManager::bufferMapsWaiting(), 3u);
    EXPECT_FALSE(released.expired());
    EXPECT_TRUE(ResManager::loaderPass());
    EXPECT_EQ(first->loaded, (std::vector<platform::BytesPtr>{a1, a2}));
    // The pass released the queue's hold on the second map, which let it expire.
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(ResManager::bufferMapsWaiting(), 0u);
    ResManager::loaderPass();
    // A second pass delivers nothing again.
    EXPECT_EQ(first->loaded.size(), 2u);
}

TEST_F(ResManagerTest, ClearingDropsPicturesAndSlots) {
    put(70, imageOfWidth(70, 2));
    auto png = ResManager::getPng(70, true);
    ASSERT_TRUE(png);
    ResManager::clearImg(70);
    // Clearing pictures leaves the resource itself filed.
    ResManager::clearAllImg(false);
    EXPECT_EQ(ResManager::getRes(70), png);
    ResManager::clearRes(70);
    EXPECT_FALSE(ResManager::getRes(70));
    // After clearRes, the next getPng parses the file anew and returns a different object.
    EXPECT_NE(ResManager::getPng(70, true), png);  // read again on its next use
}

// The real loader thread on the real clock.
class LoaderThreadTest : public ::testing::Test {
  protected:
    // No clock override here, so the loader thread started by initManager runs on the real clock.
    void SetUp() override {
        ResManager::reset();
        OrvelAPI::setBundleRoot(bundle.path());
    }
    void TearDown() override {
        ResManager::reset();
        OrvelAPI::setBundleRoot(".");
    }
    void put(int id, const Bytes& bytes) {
        fixtures::writeBytes(bundle / "data" / (std::to_string(id) + ".dat"), bytes);
    }
    // Looks every few milliseconds until the loader thread's work shows, under the tests' one bound.
    static bool waitFor(const std::function<bool()>& done) {
        // asksUntil decides how long to keep asking, and the 5 ms sleep avoids a busy spin between
        // checks.
        return testing_support::asksUntil([&] {
            if (done()) return true;
            std::this_thread::sleep_for(milliseconds(5));
            return false;
        });
    }
    testing_support::TempDir bundle;
};

TEST_F(LoaderThreadTest, FilesQueuedRequestsInTheBackground) {
    auto channel = std::make_shared<FakeChannel>();
    for (int id = 200; id < 210; ++id)
        put(id, imageOfWidth(id, 1 + id - 200));
    for (int id = 210; id < 215; ++id)
        channel->serve(id, imageOfWidth(id, 1 + id - 200));
    ResManager::initManager();
    ResManager::addResChannel(channel);
    // The loader thread is running once the manager is set up and has a channel.
    EXPECT_TRUE(ResManager::isRunning());
    for (int id = 200; id < 215; ++id)
        EXPECT_FALSE(ResManager::getRes(id, false));
    // The queue empties only when the background thread has handled all fifteen ids.
    ASSERT_TRUE(waitFor([] { return ResManager::pendingIds().empty(); }));
    for (int id = 200; id < 215; ++id) {
        auto res = ResManager::getRes(id, false);
        ASSERT_TRUE(res) << id;
        EXPECT_EQ(widthOf(res), 1 + id - 200);
        // islocalRes shows where each resource came from: true for bundle files, false for channel
        // ones.
        EXPECT_EQ(res->islocalRes, id < 210);
    }
    // The loader asked the channel as the loader thread.
    for (bool repaint : channel->repaintFlags())
        EXPECT_FALSE(repaint);
    ResManager::shutdown();
    // shutdown stops the loader thread.
    EXPECT_FALSE(ResManager::isRunning());
}

TEST_F(LoaderThreadTest, MainThreadWaitSeesWhatTheLoaderFiles) {
    auto channel = std::make_shared<FakeChannel>();
    channel->serve(300, imageOfWidth(300, 5));
    ResManager::initManager();
    ResManager::addResChannel(channel);
    // The main thread's wait returns as soon as the loader has filed 300 from the channel.
    auto res = ResManager::getRes(300, true);  // not in the bundle: the loader fetches it
    ASSERT_TRUE(res);
    EXPECT_EQ(widthOf(res), 5);
}

TEST_F(LoaderThreadTest, LoaderPausesWhileWaitingForAMissingPart) {
    // The loader reads animation 60, whose part 61 nobody has: it waits the full minute
    // of (virtual) time, pausing 50 ms between attempts rather than spinning.
    platform::VirtualClock clock;
    platform::ClockOverride useClock(clock);
    std::atomic<int> pauses{0};
    // Each pause advances virtual time, counts itself and really sleeps 100 µs, so the loader
    // yields to the test thread.
    ResManager::setSleeper([&](platform::Duration d) {
        clock.advance(d);
        ++pauses;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
    // Animation 60 has one series whose single frame uses part 61.
    put(60, resbuild::animationFile(60, 100, {{8, 8, 0, 0, {{{61, 0, 0}}}}}));
    platform::ConsoleCapture console;
    ResManager::initManager();
    ResManager::getRes(60, false);
    // The animation is filed only after the wait for part 61 gives up.
    ASSERT_TRUE(waitFor([] { return ResManager::getRes(60) != nullptr; }));
    ResManager::shutdown();
    EXPECT_TRUE(console.contains("异常，主线程载入资源超时：61"));
    // A full minute at 50 ms per pause means 60000 / 50 = 1200 pauses or more.
    EXPECT_GE(pauses.load(), 1200);
}

// Run under ThreadSanitizer too: the main thread asks for, clears and drops resources
// while the loader reads and files them.
TEST_F(LoaderThreadTest, MainThreadAndLoaderShareTheTable) {
    auto channel = std::make_shared<FakeChannel>();
    // A 2 × 2 white picture needs 16 RGBA bytes.
    put(400, resbuild::imageFile(400, fixtures::encodeRgba(2, 2, std::vector<uint8_t>(16, 255))));
    for (int id = 401; id < 420; ++id) {
        // Odd ids are bundle files referring to 400. Even ids come from the channel as palette
        // variants of 400.
        if (id % 2)
            put(id, resbuild::referenceFile(id, 400));
        else
            channel->serve(id, resbuild::paletteVariantFile(id, 400, 0));
    }
    // Animation 420 uses 401 and 400 as parts, so reading it pulls in other entries of the table.
    put(420, resbuild::animationFile(420, 50, {{4, 4, 0, 0, {{{401, 0, 0}, {400, 1, 1}}}}}));
    ResManager::initManager();
    ResManager::addResChannel(channel);
    // The load runs for 1.5 s of real time.
    const auto end = std::chrono::steady_clock::now() + milliseconds(1500);
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int id = 400; id <= 420; ++id) {
            auto res = ResManager::getRes(id, false);
            if (res) {
                Res::getWidth(res.get(), 0);
                if (auto png = std::dynamic_pointer_cast<Png>(res)) png->getSelRefInfo(0);
            }
        }
        // Every seventh round clears one id, cycling through 400 to 420.
        if (round % 7 == 0) ResManager::clearRes(400 + round % 21);
        if (round % 50 == 0) ResManager::clearAllBuffer(false);
        if (round % 30 == 0) {
            std::string name = "d";
            name += std::to_string(round % 3);
            ResManager::getData("http://s/", "p/", name, false);
        }
        if (round % 40 == 0) ResManager::closeLoadingList();
        // Adding the same channel again closes it and installs it once more.
        if (round % 45 == 0) ResManager::addResChannel(channel);
        ++round;
        std::this_thread::sleep_for(milliseconds(2));
    }
    ResManager::shutdown();
    // Everything is still obtainable afterwards.
    for (int id = 400; id <= 420; id += 2)
        EXPECT_TRUE(ResManager::readRes(id, false, false)) << id;
}

}  // namespace
