// The map view: scrolling held at the map's edge and inside the loaded window, area
// requests offered for one frame, expired and made again, blocks decoded by the loader
// and committed at the next run; and a buffer map fetching its areas from a loopback
// server while the view moves, with the real loader thread.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "classes/engine/api/SysDef.h"
#include "classes/engine/res/Map.h"
#include "classes/engine/res/SurfaceLayer.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/res/MapFixture.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/platform/foundation/Waits.h"

namespace {

using fixtures::Bytes;
using Cell = Map::Cell;

constexpr int kAreaW = 480, kAreaH = 320;

std::shared_ptr<Map> bufferMap(int mapCols, int mapRows, const std::vector<Cell>& areas, int offX = 0, int offY = 0) {
    auto map = std::make_shared<Map>();
    map->initCacheMap(offX, offY, fixtures::sceneryBlock(mapCols * kAreaW, mapRows * kAreaH, kAreaW, kAreaH, areas));
    return map;
}

std::vector<int> windowIds(const Map& map) {
    const auto& window = static_cast<const SurfaceLayer&>(*map.mapInfo->layers.at(0)).areas();
    std::vector<int> ids;
    for (int i = 0; i < window.rows(); ++i)
        for (int j = 0; j < window.cols(); ++j)
            ids.push_back(window.cell(i, j) ? window.cell(i, j)->objects.at(0).resId : -1);
    return ids;
}

class MapViewTest : public fixtures::MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        SysDef::setScreenW(480);
        SysDef::setScreenH(320);
        MapInfo::setMapBufferRows(3);
        MapInfo::setMapBufferCols(3);
    }
    platform::ConsoleCapture console;
};

TEST_F(MapViewTest, ScrollStopsAtTheMapEdgeThenInsideTheLoadedWindow) {
    struct Case {
        const char* what;
        int mapCols;
        Cell first;  // the block's first area sets the window's start
        int flags, step, from, to, held;
    };
    const Case cases[] = {
        {"left, window from column 2", 10, {0, 2}, 1, 100, 1100, 1056, 2},
        {"left, window from column 0", 10, {0, 0}, 1, 50, 20, 0, 0},
        {"right, window ending at the map's last column", 5, {0, 2}, 2, 100, 1800, 1824, 2},
        {"left by a step past the map's edge", 10, {0, 2}, 1, 5000, 1100, 1056, 2},
        {"right by a step past the map's edge", 5, {0, 2}, 2, 5000, 1800, 1824, 2},
        {"up, window from row 2", 10, {2, 0}, 4, 100, 800, 736, 2},
        {"down, window ending at row 4", 10, {2, 0}, 8, 100, 1150, 1184, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto map = bufferMap(c.mapCols, 10, {c.first});
        const bool vertical = c.flags >= 4;
        (vertical ? map->mapOffY : map->mapOffX) = c.from;
        // The first run also reports the window that building the map set.
        EXPECT_EQ(map->run(c.flags, c.step, c.step), c.held + 1);
        EXPECT_EQ(vertical ? map->mapOffY : map->mapOffX, c.to);
    }

    auto info = std::make_shared<MapInfo>();
    info->width = 1000;
    auto whole = Map::mapWithInfo(info);
    whole->mapOffX = 400;
    EXPECT_EQ(whole->run(2, 500, 0), 0);
    EXPECT_EQ(whole->mapOffX, 520);
    EXPECT_EQ(whole->getReqArea(), std::nullopt);
}

TEST_F(MapViewTest, RequestForCachedAreasMovesTheWindowInTheSameCall) {
    std::vector<Cell> areas;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            areas.push_back({static_cast<int16_t>(r), static_cast<int16_t>(c)});
    auto map = bufferMap(10, 10, areas);
    EXPECT_EQ(map->run(0, 0, 0), 1);  // the window building the map set
    map->mapOffX = 800;               // the view's centre moves into column 2
    EXPECT_EQ(map->run(0, 0, 0), 1);
    EXPECT_EQ(map->getReqArea(), std::nullopt);
    EXPECT_EQ(map->mapInfo->curBufferStartCol, 1);
    EXPECT_EQ(windowIds(*map), (std::vector<int>{1, 2, 3, 11, 12, 13, 21, 22, 23}));
    EXPECT_EQ(map->run(0, 0, 0), 0);
}

TEST_F(MapViewTest, RequestIsOfferedForOneFrameAndMadeAgainAfterAMinute) {
    auto map = bufferMap(10, 10, {{0, 0}});
    map->mapOffX = 800;
    map->run(0, 0, 0);
    const std::vector<Cell> column3 = {{0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(map->getReqArea(), column3);
    EXPECT_EQ(map->getReqArea(), std::nullopt);  // handed over once
    map->run(0, 0, 0);
    EXPECT_EQ(map->getReqArea(), std::nullopt);  // outstanding: not asked again
    clock.advance(std::chrono::milliseconds(60001));
    map->run(0, 0, 0);                           // this call drops the unanswered request
    EXPECT_EQ(map->getReqArea(), std::nullopt);
    map->run(0, 0, 0);
    EXPECT_EQ(map->getReqArea(), column3);
    map->run(0, 0, 0);
    EXPECT_EQ(map->getReqArea(), std::nullopt);  // a list read a frame late is gone
}

TEST_F(MapViewTest, DeliveredBlockIsDecodedByTheLoaderAndCommittedAtTheNextRun) {
    auto map = bufferMap(10, 10, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}});
    map->mapOffX = 800;
    map->run(0, 0, 0);
    ASSERT_TRUE(map->getReqArea());
    Bytes block = fixtures::sceneryBlock(4800, 3200, kAreaW, kAreaH, {{0, 3}, {1, 3}, {2, 3}});
    map->recieveDatas(block);
    block.assign(block.size(), 0xFF);  // the script reuses its buffer: the map kept a copy
    EXPECT_EQ(map->run(0, 0, 0), 0);   // handed to the loader
    EXPECT_EQ(ResManager::bufferMapsWaiting(), 1u);
    ResManager::loaderPass();
    EXPECT_FALSE(map->getIsInvokeReqDatas());  // decoded, not yet committed
    EXPECT_EQ(map->run(0, 0, 0), 1);
    EXPECT_EQ(map->mapInfo->curBufferStartCol, 1);
    EXPECT_EQ(windowIds(*map), (std::vector<int>{1, 2, 3, 11, 12, 13, 21, 22, 23}));

    // A damaged block is refused by the loader and moves nothing; a map released while
    // its block waits for the loader is kept alive until the loader is done with it.
    console.clear();
    map->recieveDatas({0x00, 0x01});
    map->run(0, 0, 0);
    std::weak_ptr<Map> released = map;
    map.reset();
    EXPECT_FALSE(released.expired());
    ResManager::loaderPass();
    EXPECT_TRUE(released.expired());
    EXPECT_TRUE(console.contains("map block refused"));
}

TEST_F(MapViewTest, DestroyForgetsTheMapResource) {
    put(70, resbuild::mapFile(70, 640, 480, {}));
    auto info = std::dynamic_pointer_cast<MapInfo>(ResManager::getMapInfo(70, true));
    ASSERT_TRUE(info);
    auto map = Map::mapWithInfo(info);
    EXPECT_EQ(map->getWidth(), 640);
    map->destroy();
    EXPECT_FALSE(ResManager::getRes(70));
    EXPECT_EQ(map->mapInfo, nullptr);
}

// A server of areas: GET /areas?list=r,c;r,c answers one block carrying those areas of
// a map of 8 x 3 areas.
class AreaServer {
  public:
    AreaServer() {
        server.server().Get("/areas", [](const httplib::Request& req, httplib::Response& res) {
            std::vector<Cell> areas;
            std::stringstream list(req.get_param_value("list"));
            std::string item;
            while (std::getline(list, item, ';')) {
                const auto comma = item.find(',');
                areas.push_back({static_cast<int16_t>(std::stoi(item.substr(0, comma))),
                                 static_cast<int16_t>(std::stoi(item.substr(comma + 1)))});
            }
            const Bytes block = fixtures::sceneryBlock(8 * kAreaW, 3 * kAreaH, kAreaW, kAreaH, areas);
            res.set_content(std::string(block.begin(), block.end()), "application/octet-stream");
        });
    }
    Bytes fetch(const std::vector<Cell>& areas) {
        std::string list;
        for (const Cell& a : areas) {
            if (a[0] < 0) continue;  // already cached
            list += (list.empty() ? "" : ";") + std::to_string(a[0]) + "," + std::to_string(a[1]);
        }
        httplib::Client client("127.0.0.1", server.port());
        auto reply = client.Get("/areas?list=" + httplib::detail::encode_query_param(list));
        if (!reply || reply->status != 200) return {};
        return Bytes(reply->body.begin(), reply->body.end());
    }
    fixtures::LoopbackServer server;
};

// The real loader thread on the real clock.
class StreamedMapThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResManager::reset();
        MapInfo::resetStatics();
        SysDef::setScreenW(480);
        SysDef::setScreenH(320);
        MapInfo::setMapBufferRows(3);
        MapInfo::setMapBufferCols(3);
        ResManager::initManager();
    }
    void TearDown() override {
        ResManager::reset();
        MapInfo::resetStatics();
    }
    platform::ConsoleCapture console;
};

TEST_F(StreamedMapThreadTest, BufferMapFetchesAndShowsItsAreasWhileTheViewMoves) {
    AreaServer areas;
    ASSERT_TRUE(areas.server.start());
    auto map = std::make_shared<Map>();
    map->initCacheMap(0, 0, areas.fetch({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
    const int end = 8 * kAreaW - 96 - 480;  // the window's last start is column 5
    int frames = 0;
    testing_support::asksUntil([&] {
        if (map->mapOffX == end && map->mapInfo->curBufferStartCol == 5) return true;
        map->run(2, 40, 0);
        if (auto wanted = map->getReqArea()) map->recieveDatas(areas.fetch(*wanted));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame's pause for the loader
        ++frames;
        return false;
    });
    EXPECT_EQ(map->mapOffX, end);
    EXPECT_EQ(map->mapInfo->curBufferStartCol, 5);
    EXPECT_EQ(windowIds(*map), (std::vector<int>{5, 6, 7, 15, 16, 17, 25, 26, 27}));
    EXPECT_FALSE(console.contains("地表刷新缓冲区错误"));
    EXPECT_GE(areas.server.requestCount(), 6u);  // the first block and one column at a time
    EXPECT_GT(frames, 0);
}

}  // namespace
