// The window of areas of a streamed map: blocks entering the area caches, window shifts
// keeping, caching and taking areas, the cache limit, the reported cache rectangles and
// blocks that are refused.
#include <gtest/gtest.h>

#include "classes/engine/res/SurfaceLayer.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/res/MapFixture.h"

namespace {

using fixtures::Bytes;
using Cell = MapInfo::Cell;

// A map of 5 x 4 areas of 100 x 100 pixels with one scenery layer.
Bytes sceneryBlock(const std::vector<Cell>& areas) {
    return fixtures::sceneryBlock(500, 400, 100, 100, areas);
}

// The area ids in the window, row by row; -1 for an empty cell.
std::vector<int> windowIds(const MapInfo& map) {
    // Only the first layer is read, and it is cast to SurfaceLayer. Each filled cell is named by
    // the resId of its first object. In these blocks that id follows the cell's place: cells (1,
    // 0) and (1, 1) show as 10 and 11.
    const auto& window = static_cast<const SurfaceLayer&>(*map.layers.at(0)).areas();
    std::vector<int> ids;
    // The ids are pushed row by row, so a 2 x 2 window reads as top-left, top-right, bottom-left,
    // bottom-right.
    for (int i = 0; i < window.rows(); ++i)
        for (int j = 0; j < window.cols(); ++j)
            ids.push_back(window.cell(i, j) ? window.cell(i, j)->objects.at(0).resId : -1);
    return ids;
}

// These are the keys of the layer's own area cache, which are separate from
// MapInfo::getCacheAreasKey. The empty-block test shows the two lists can differ.
const std::vector<int32_t>& layerKeys(const MapInfo& map) {
    return static_cast<const SurfaceLayer&>(*map.layers.at(0)).areas().keys();
}

// The buffer rows, columns and cache limit are static settings on MapInfo. Each test must call
// window before it builds its map.
class MapWindowTest : public fixtures::MapTest {
  protected:
    void window(int rows, int cols, int cache) {
        MapInfo::setMapBufferRows(rows);
        MapInfo::setMapBufferCols(cols);
        MapInfo::setMapCacheMaxSize(cache);
    }
    // Each test captures the console so it can check that a flush wrote no error line, or exactly
    // which line it wrote.
    platform::ConsoleCapture console;
};

// Seven areas arrive for a 2 x 2 window with a cache limit of 1. Four fill the window and three
// are left over, so only (2, 0), the last one listed, stays cached.
TEST_F(MapWindowTest, FirstBlockFillsTheWindowAndCachesTheRestUpToTheLimit) {
    window(2, 2, 1);
    auto map = fixtures::streamedMap({sceneryBlock({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {1, 2}, {2, 0}})});
    // The buffer sizes equal the block's 100 x 100 area size, not the window's row and column
    // counts.
    EXPECT_EQ(MapInfo::getMapBufferW(), 100);
    EXPECT_EQ(MapInfo::getMapBufferH(), 100);
    EXPECT_EQ(map->width, 500);
    // The load start is the first cell of the first block.
    EXPECT_EQ(map->getloadStartRectPos(), (Cell{0, 0}));
    EXPECT_FALSE(map->getloadStartRectPos());  // handed over once
    map->flushMapInfo(0, 0);
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(windowIds(*map), (std::vector<int>{0, 1, 10, 11}));
    EXPECT_EQ(map->getCacheRects(), (std::vector<Cell>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}));  // the oldest went
}

// Moving the window from column 0 to column 1 keeps the overlapping column in the window. Column 0
// goes into the cache, and the column 2 areas come out of the cache into the window.
TEST_F(MapWindowTest, ShiftKeepsOverlapCachesWhatLeftAndTakesWhatCame) {
    window(2, 2, 20);
    auto map = fixtures::streamedMap({sceneryBlock({{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {1, 2}})});
    map->flushMapInfo(0, 0);
    map->flushMapInfo(0, 1);
    EXPECT_TRUE(console.lines().empty());
    EXPECT_EQ(windowIds(*map), (std::vector<int>{1, 2, 11, 12}));
    EXPECT_EQ(map->curBufferStartCol, 1);
    // Only the left column is still cached; the column 2 areas are no longer listed there.
    EXPECT_EQ(map->getCacheAreasKey(), (std::vector<int32_t>{mapformat::areaKey(0, 0), mapformat::areaKey(1, 0)}));
}

// Only area (0, 0) arrives for a 1 x 2 window. The flush reports an error and leaves the second
// cell as -1.
TEST_F(MapWindowTest, MissingAreaStaysEmptyAndHealsWhenItArrivesLate) {
    window(1, 2, 20);
    auto map = fixtures::streamedMap({sceneryBlock({{0, 0}})});
    map->flushMapInfo(0, 0);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"地表刷新缓冲区错误！"}));
    EXPECT_EQ(windowIds(*map), (std::vector<int>{0, -1}));

    OvDataInputStream late(std::make_shared<const platform::Bytes>(sceneryBlock({{0, 1}})));
    ASSERT_TRUE(map->loadRectArea(late));
    map->flushMapInfo(1, 0);  // the window leaves; its empty cell must not evict the late area
    // When the window returns to (0, 0), the area that arrived late is taken from the cache.
    map->flushMapInfo(0, 0);
    EXPECT_EQ(windowIds(*map), (std::vector<int>{0, 1}));

    map->flushMapInfo(0, 0);  // an empty cell in place also looks in the cache
    EXPECT_EQ(windowIds(*map), (std::vector<int>{0, 1}));
}

// A limit of 0 or -1 keeps no cached keys, even though (0, 1) and (0, 2) were left over.
TEST_F(MapWindowTest, CacheLimitOfZeroOrLessKeepsNothingAndNoRowsMeanNoWindow) {
    for (int limit : {0, -1}) {
        SCOPED_TRACE(limit);
        window(1, 1, limit);
        auto map = fixtures::streamedMap({sceneryBlock({{0, 0}, {0, 1}, {0, 2}})});
        map->flushMapInfo(0, 0);
        EXPECT_EQ(windowIds(*map), (std::vector<int>{0}));
        EXPECT_TRUE(map->getCacheAreasKey().empty());
    }
    // With zero rows the window has no cells, so both areas are reported as cache rectangles.
    window(0, 3, 20);
    auto map = fixtures::streamedMap({sceneryBlock({{0, 0}, {0, 1}})});
    map->flushMapInfo(0, 0);
    EXPECT_TRUE(windowIds(*map).empty());
    EXPECT_EQ(map->getCacheRects(), (std::vector<Cell>{{0, 0}, {0, 1}}));
}

TEST_F(MapWindowTest, BlockWithoutAreasEmptiesTheKeyViewButNotTheLayersCache) {
    window(1, 1, 20);
    // Neither cell lies in the 1 x 1 window, and (0, -1) lies off the map, yet both are counted.
    auto map = fixtures::streamedMap({sceneryBlock({{3, 4}, {0, -1}})});
    EXPECT_EQ(map->getCacheAreasKey().size(), 2u);
    OvDataInputStream empty(std::make_shared<const platform::Bytes>(sceneryBlock({})));
    ASSERT_TRUE(map->loadRectArea(empty));
    EXPECT_TRUE(map->getCacheAreasKey().empty());
    EXPECT_EQ(layerKeys(*map).size(), 2u);
    EXPECT_EQ(map->getloadStartRectPos(), (Cell{3, 4}));  // the empty block left it as it was
    map->flushMapInfo(0, 0);
    // The window cell (0, 0) is listed first even though it is empty. The two cached cells follow
    // in the order they arrived.
    EXPECT_EQ(map->getCacheRects(), (std::vector<Cell>{{0, 0}, {3, 4}, {0, -1}}));
}

TEST_F(MapWindowTest, WindowMovesTowardsTheViewCentreByAtMostTheSize) {
    window(1, 4, 20);
    struct Case {
        int dir, centreCol, start;
    };
    // Each case gives a direction and a view-centre column, and the start column expected after a
    // window that began at column 10. Direction 7 leaves the start at 10.
    const Case cases[] = {{1, 12, 11}, {1, 11, 10}, {0, 11, 9}, {0, 12, 10}, {7, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.dir) + ", centre column " + std::to_string(c.centreCol));
        // The block is empty, so only the window's position matters.
        auto map = fixtures::streamedMap({sceneryBlock({})});
        map->flushMapInfo(0, 10);
        map->flushMapInfo(0, c.centreCol, c.dir, 1);
        EXPECT_EQ(map->curBufferStartCol, c.start);
        EXPECT_EQ(map->curBufferStartRow, 0);
    }
}

TEST_F(MapWindowTest, LaterBlockWithOtherLayersIsRefusedWhole) {
    window(1, 1, 20);
    auto map = fixtures::streamedMap({sceneryBlock({{0, 0}})});
    resbuild::BlockLayerSpec lines;
    lines.type = 10;
    lines.tileWidth = lines.tileHeight = 32;
    resbuild::AreaItemSpec item;
    item.type = 10;
    item.tiles = {{1}};
    // This block has the same 500 x 400 map but 50 x 50 areas, and an item of layer type 10 at (0,
    // 1).
    const Bytes other = resbuild::mapBlock(500, 400, 50, 50, {lines}, {{0, 1, {item}}});
    OvDataInputStream in(std::make_shared<const platform::Bytes>(other));
    // The refused block changes nothing: the buffer width stays 100, the layer keeps only its
    // first key, and one console line is written.
    EXPECT_FALSE(map->loadRectArea(in));
    EXPECT_EQ(MapInfo::getMapBufferW(), 100);
    EXPECT_EQ(layerKeys(*map), (std::vector<int32_t>{0}));
    EXPECT_EQ(console.lines().size(), 1u);
}

}  // namespace
