// The HTTP resource channel against a fake resource server on loopback: how sizes become
// chunk requests, resuming a cut-short fetch, parsing and the id a resource is filed
// under, the server's faults, and one request at a time across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "classes/engine/res/HttpResChannel.h"
#include "classes/engine/res/Png.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/classes/engine/res/ResFixture.h"
#include "tests/fixtures/FakeResourceServer.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

using fixtures::Bytes;
using fixtures::FakeResourceServer;
using Fault = FakeResourceServer::Fault;
using std::chrono::milliseconds;

// Byte i holds i * 7 + 1 modulo 256 (1, 8, 15, 22, ...), so reassembled data can be compared with
// a fresh call of the same size.
Bytes counting(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// An image resource of the given width (a few hundred bytes).
Bytes imageFile(int id, int width) {
    // Three rows of RGBA pixels: width 20 gives 20 * 4 * 3 = 240 bytes before encoding.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4 * 3, 0);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 31);
    return resbuild::imageFile(id, fixtures::encodeRgba(width, 3, rgba));
}

// Each test starts with a reset resource manager, a bundle root in a fresh temporary directory and
// a running fake server; teardown resets the manager again and puts the bundle root back at ".".
class HttpResChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResManager::reset();
        OrvelAPI::setBundleRoot(bundle.path());
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        ResManager::reset();
        OrvelAPI::setBundleRoot(".");
    }

    // The file lands under the server's directory, where the server finds it by the same relative
    // name the channel asks for.
    void serve(const std::string& name, const Bytes& bytes) { fixtures::writeBytes(files / name, bytes); }

    // By the first test, chunks are one byte shorter than maxPacketSize, so the default of 1025
    // asks for 1024-byte chunks; the wait defaults to five seconds.
    std::shared_ptr<HttpResChannel> channel(int32_t maxPacketSize = 1025, milliseconds wait = milliseconds(5000)) {
        return HttpResChannel::initWithChannelInfo(server.base(), "res/", maxPacketSize,
                                                   std::make_unique<ResServerConnection>(), wait);
    }

    testing_support::TempDir bundle;
    testing_support::TempDir files;
    // Members are built in declaration order, so files exists before the server is given its path.
    FakeResourceServer server{files.path()};
};

TEST_F(HttpResChannelTest, SizeIsCutIntoChunksOfPacketSizeLessOne) {
    struct Case {
        size_t size;
        int32_t maxPacketSize;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {2500, 1025, {"res/7.dat@0+1024", "res/7.dat@1024+1024", "res/7.dat@2048+452"}},
        {2048, 1025, {"res/7.dat@0+1024", "res/7.dat@1024+1024"}},
        {5, 2, {"res/7.dat@0+1", "res/7.dat@1+1", "res/7.dat@2+1", "res/7.dat@3+1", "res/7.dat@4+1"}},
        {1, 1025, {"res/7.dat@0+1"}},
    };
    // The server's chunk log grows across cases, so each case compares only the entries past the
    // count the previous case left.
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, packet " + std::to_string(c.maxPacketSize));
        serve("res/7.dat", counting(c.size));
        auto ch = channel(c.maxPacketSize);
        ch->reqRes(7, false);
        auto requests = server.chunkRequests();
        EXPECT_EQ(std::vector<std::string>(requests.begin() + before, requests.end()), c.requests);
        before = static_cast<int>(requests.size());
        auto bytes = ch->getResData(7);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, counting(c.size));
    }
}

// Sizes of one or less leave no byte for data once one is taken off, so no channel is made; the
// capture takes whatever the refusals print.
TEST_F(HttpResChannelTest, PacketSizesWithoutRoomForDataAreRefused) {
    platform::ConsoleCapture console;
    for (int32_t size : {1, 0, -1025})
        EXPECT_FALSE(HttpResChannel::initWithChannelInfo(server.base(), "res/", size)) << size;
    // Size 2 is the smallest accepted, giving one-byte chunks as in the third case of the test
    // above.
    EXPECT_TRUE(HttpResChannel::initWithChannelInfo(server.base(), "res/", 2));
}

TEST_F(HttpResChannelTest, SizeReplies) {
    const int64_t bound = 1000;
    struct Case {
        std::string reply;
        std::optional<int64_t> size;
    };
    // The replies show a number ended by a colon; leading blanks and a plus sign pass, digits stop
    // at the first other character, and no digits read as 0, while a missing colon, a negative
    // sign, a value above the bound or an overflowing number give no size.
    const Case cases[] = {
        {"2500:", std::nullopt},  // above the bound
        {"1000:", 1000},
        {"  +12:abc", 12},
        {"12abc:", 12},
        {"abc:", 0},
        {":", 0},
        {"0:0:", 0},
        {"12", std::nullopt},
        {"-5:", std::nullopt},
        {"-0:", 0},
        {"99999999999999999999999999:", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpResChannel::parseSizeReply(c.reply, bound), c.size) << c.reply;
}

TEST_F(HttpResChannelTest, ResourceLargerThanAPacketComesBackUnderTheRequestedId) {
    // The file says it is resource 3; the channel files it as the 9 it was asked for.
    const Bytes file = imageFile(3, 20);
    ASSERT_GT(file.size(), 200u);
    serve("res/9.dat", file);
    // Packet 101 gives 100-byte chunks, so the request count is the size divided by 100 rounded
    // up: 250 bytes would take 3.
    auto ch = channel(101);
    EXPECT_FALSE(ch->getRes(9));
    ch->reqRes(9, true);
    EXPECT_EQ(server.chunkRequests().size(), (file.size() + 99) / 100);
    auto res = ch->getRes(9);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->resId, 9);
    EXPECT_EQ(Res::getWidth(res.get(), 0), 20);
    ch->removeRes(9);
    // Removing the resource drops its raw bytes as well.
    EXPECT_FALSE(ch->getResData(9));
}

TEST_F(HttpResChannelTest, ShortChunkIsAskedForAgainAlone) {
    serve("res/7.dat", counting(2500));
    auto ch = channel();
    // The first pass fetches all three chunks, but the first two come back short, so nothing is
    // assembled; the second request asks again for just those two and sends no new size request.
    server.inject(Fault::ShortChunk, 2);  // chunks 0 and 1 come short
    ch->reqRes(7, false);
    EXPECT_FALSE(ch->getResData(7));
    ch->reqRes(7, false);
    EXPECT_EQ(server.sizeRequests(), 1);
    EXPECT_EQ(server.chunkRequests(),
              (std::vector<std::string>{"res/7.dat@0+1024", "res/7.dat@1024+1024", "res/7.dat@2048+452",
                                        "res/7.dat@0+1024", "res/7.dat@1024+1024"}));
    auto bytes = ch->getResData(7);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, counting(2500));
}

TEST_F(HttpResChannelTest, BytesThatDoNotParseAreForgottenAndFetchedAnew) {
    serve("res/4.dat", Bytes{0x00, 0x04, 0x02, 1, 2, 3});  // kind 2 is no resource
    auto ch = channel();
    platform::ConsoleCapture console;
    ch->reqRes(4, false);
    EXPECT_FALSE(ch->getRes(4));
    EXPECT_FALSE(ch->getResData(4));
    ch->reqRes(4, false);
    // A second size request shows the fetch started from scratch rather than reusing the bad
    // bytes.
    EXPECT_EQ(server.sizeRequests(), 2);
}

TEST_F(HttpResChannelTest, DataFilesComeFromTheCallersServerAndPath) {
    serve("files/level.bin", counting(3000));
    // The channel's own base points at port 1 on loopback, not the fake server, so data can only
    // arrive through the server and path passed to reqData.
    auto ch = HttpResChannel::initWithChannelInfo("http://127.0.0.1:1/unused/", "res/", 2049,
                                                  std::make_unique<ResServerConnection>(), milliseconds(5000));
    ch->reqData(server.base(), "files/", "level.bin", false);
    // Packet 2049 gives 2048-byte chunks: 3000 bytes take 2048 plus the remaining 952.
    EXPECT_EQ(server.chunkRequests(), (std::vector<std::string>{"files/level.bin@0+2048", "files/level.bin@2048+952"}));
    auto bytes = ch->getData("level.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, counting(3000));
    // A data file is kept by name, not under a resource id.
    EXPECT_FALSE(ch->getResData(0));
    ch->removeData("level.bin");
    EXPECT_FALSE(ch->getData("level.bin"));
}

TEST_F(HttpResChannelTest, FaultsLeaveTheResourceMissingAndTheChannelUsable) {
    struct Case {
        const char* what;
        Fault fault;
        std::string sizeReply;
    };
    const Case cases[] = {
        {"server error", Fault::ServerError, ""},
        {"no colon", Fault::WrongSize, "2500"},
        {"negative size", Fault::WrongSize, "-2500:"},
        {"size beyond the bound", Fault::WrongSize, "9999999999:"},
        {"short chunk", Fault::ShortChunk, ""},
    };
    serve("res/7.dat", imageFile(7, 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ConsoleCapture console;
        // Each case uses a new channel with 64-byte chunks; clearing the fault then shows the same
        // channel fetches the resource in full.
        auto ch = channel(65);
        server.setSizeReply(c.sizeReply);
        server.inject(c.fault);
        ch->reqRes(7, false);
        EXPECT_FALSE(ch->getRes(7));
        server.inject(Fault::None);
        ch->reqRes(7, false);
        EXPECT_TRUE(ch->getRes(7));
    }
}

TEST_F(HttpResChannelTest, SlowOrRefusedServerGivesNothingWithinTheWait) {
    serve("res/7.dat", imageFile(7, 30));
    platform::ConsoleCapture console;
    {
        // The reply comes after the wait: the connection stays busy with it, so the next
        // request does nothing, and dropping the channel meanwhile is harmless.
        server.setSlowFor(milliseconds(1000));
        server.inject(Fault::Slow, 1);
        // The wait of 100 ms ends long before the server's one-second reply.
        auto ch = channel(1025, milliseconds(100));
        ch->reqRes(7, false);
        EXPECT_FALSE(ch->getRes(7));
        ch->reqRes(7, false);
        // Polls for up to about five seconds, in 10 ms steps, until the server has logged a size
        // request.
        for (int i = 0; i < 500 && server.sizeRequests() == 0; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_EQ(server.sizeRequests(), 1);
    }
    server.inject(Fault::Refused);
    auto ch = channel();
    ch->reqRes(7, false);
    EXPECT_FALSE(ch->getRes(7));
    // A refused connection leaves a console line containing "error:".
    EXPECT_TRUE(console.contains("error:"));
}

TEST_F(HttpResChannelTest, OneRequestAtATimeAcrossThreads) {
    serve("res/1.dat", counting(10));
    serve("res/2.dat", counting(10));
    server.setSlowFor(milliseconds(300));
    server.inject(Fault::Slow, 1);
    auto ch = channel();
    // The loader thread blocks in a size request the server holds back for 300 ms.
    std::thread loader([&] { ch->reqRes(1, false); });
    // Waits until that request has reached the server, so the two calls below find the connection
    // busy.
    while (server.sizeRequests() == 0)
        std::this_thread::sleep_for(milliseconds(1));
    ch->reqRes(2, true);  // busy: nothing
    ch->reqData(server.base(), "res/", "2.dat", true);
    loader.join();
    EXPECT_EQ(server.sizeRequests(), 1);
    // Only resource 1 reaches the server, and its 10 bytes fit in one chunk.
    EXPECT_EQ(server.chunkRequests(), (std::vector<std::string>{"res/1.dat@0+10"}));
    EXPECT_TRUE(ch->getResData(1));
    EXPECT_FALSE(ch->getResData(2));
}

TEST_F(HttpResChannelTest, ClosedChannelAsksNothingMore) {
    serve("res/7.dat", counting(10));
    auto ch = channel();
    ch->close();
    ch->reqRes(7, false);
    EXPECT_EQ(server.sizeRequests(), 0);
    // After close, no request reaches the server and no data appears.
    EXPECT_FALSE(ch->getResData(7));
}

// The resource manager with the channel: waits on this (the main) thread see the
// server's replies, whether the loader fetches for them or they fetch themselves.
TEST_F(HttpResChannelTest, WaitingRequestsOnTheMainThreadFetchMissingResources) {
    serve("res/21.dat", imageFile(21, 40));
    serve("res/22.dat", imageFile(22, 50));
    serve("files/level.bin", counting(700));
    ResManager::initManager();
    // Packet 129 gives 128-byte chunks, so each image takes several requests.
    ResManager::addResChannel(channel(129));
    auto read = ResManager::readRes(22, true, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(Res::getWidth(read.get(), 0), 50);
    auto data = ResManager::getData(server.base(), std::string("files/"), std::string("level.bin"), true);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, counting(700));
    auto png = ResManager::getPng(21, true);  // the loader fetches it
    ASSERT_TRUE(png);
    // The picture came through the channel, not from the bundle.
    EXPECT_FALSE(png->islocalRes);
    EXPECT_EQ(Res::getWidth(png.get(), 0), 40);
    EXPECT_FALSE(ResManager::currentChannel()->getRes(21));  // taken from the channel
}

// Run under ThreadSanitizer too: the main thread fetches data files through the channel
// and asks for resources while the loader fetches queued resources and data files through
// it, and the channel is replaced now and then.
TEST_F(HttpResChannelTest, MainThreadAndLoaderShareTheChannel) {
    for (int id = 600; id < 612; ++id)
        serve("res/" + std::to_string(id) + ".dat", imageFile(id, 1 + id - 600));
    for (int n = 0; n < 4; ++n)
        serve("files/f" + std::to_string(n), counting(300 + n));
    ResManager::initManager();
    ResManager::addResChannel(channel(257));
    const auto end = std::chrono::steady_clock::now() + milliseconds(1500);
    int round = 0, fetchedByMain = 0;
    while (std::chrono::steady_clock::now() < end) {
        const std::string name = "f" + std::to_string(round % 4);
        // File f(round % 4) holds 300 + round % 4 bytes; the last argument alternates, true on
        // even rounds and false on odd ones.
        if (auto bytes = ResManager::getData(server.base(), std::string("files/"), name, round % 2 == 0)) {
            EXPECT_EQ(*bytes, counting(300 + round % 4));
            ++fetchedByMain;
        }
        for (int id = 600; id < 612; ++id)
            ResManager::getRes(id, false);
        // Every fifth round clears one of the twelve resources, stepping through them by round %
        // 12; every 25th round, round 0 included, installs a new channel.
        if (round % 5 == 0) ResManager::clearRes(600 + round % 12);
        if (round % 25 == 0) ResManager::addResChannel(channel(257));
        ++round;
        std::this_thread::sleep_for(milliseconds(2));
    }
    // The manager is shut down first, so the reads that follow run with no loader working
    // alongside them.
    ResManager::shutdown();
    EXPECT_GT(fetchedByMain, 0);
    // Whatever was cut short is fetched in full afterwards.
    for (int id = 600; id < 612; ++id) {
        auto res = ResManager::readRes(id, false, false);
        ASSERT_TRUE(res) << id;
        EXPECT_EQ(Res::getWidth(res.get(), 0), 1 + id - 600);
    }
}

}  // namespace
