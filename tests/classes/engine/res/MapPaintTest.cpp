// Map layers on screen: tile grids cut from a tileset, picture tiles whole and streamed,
// path lines, scenery, the painting order of layers, and the region's clip, checked by
// reading the screen back.
#include <gtest/gtest.h>

#include "classes/engine/res/MapLayer.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/WapLayer.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/classes/engine/res/MapFixture.h"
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

constexpr Rgba kCyan{0, 255, 255, 255}, kMagenta{255, 0, 255, 255}, kGrey{128, 128, 128, 255};
const std::vector<Rgba> kTileColours = {kRed, kGreen, kBlue, kWhite, kYellow, kCyan, kMagenta, kGrey};

resbuild::MapLayerSpec gridLayer(int tileset, const resbuild::CodeGrid& tiles, int dataType = 0) {
    resbuild::MapLayerSpec layer;
    layer.type = 1;
    layer.tileset = tileset;
    layer.tileWidth = layer.tileHeight = 32;
    layer.tiles = tiles;
    layer.dataType = dataType;
    layer.rows = static_cast<int>(tiles.size());
    layer.cols = tiles.empty() ? 0 : static_cast<int>(tiles[0].size());
    return layer;
}

resbuild::MapLayerSpec randomLayer(const std::vector<int>& images, const resbuild::CodeGrid& tiles) {
    resbuild::MapLayerSpec layer;
    layer.type = 8;
    layer.tileWidth = layer.tileHeight = 32;
    layer.images = images;
    layer.tiles = tiles;
    return layer;
}

class MapPaintTest : public fixtures::MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        fixtures::resetScreen();
        screen = fixtures::makeScreenGraphics();
        put(1, fixtures::solidImage(1, 32, 32, kRed));
        put(2, fixtures::solidImage(2, 32, 32, kGreen));
        put(3, fixtures::solidImage(3, 32, 32, kBlue));
        put(4, fixtures::solidImage(4, 64, 32, kYellow));
        put(10, fixtures::tilesetImage(10, 100, 64, 32, 32, kTileColours));  // 4 tiles a row, the last 4 wide
    }
    std::shared_ptr<MapInfo> wholeMap(const std::vector<resbuild::MapLayerSpec>& layers, int id = 50) {
        put(id, resbuild::mapFile(id, 320, 320, layers));
        return std::dynamic_pointer_cast<MapInfo>(ResManager::getMapInfo(id, true));
    }
    std::shared_ptr<Graphics> screen;
};

TEST_F(MapPaintTest, GridShowsTheTilesetsTilesClippedToTheRegion) {
    auto map = wholeMap({gridLayer(10, {{5, 0, -1}, {1, 7, 2}, {9, 3, -1}})});
    ASSERT_TRUE(map);
    map->paint(screen.get(), 10, 20, 0, 0, 80, 80);  // the region cuts the third column and row at 16 pixels
    struct Probe {
        int x, y;
        Rgba colour;
    };
    const Probe probes[] = {
        {26, 36, kTileColours[5]},  // code 5: column 1 of the tileset's second row
        {11, 21, kTileColours[5]}, {41, 51, kTileColours[5]},  // the tile's corners
        {58, 36, kTileColours[0]}, {80, 36, kBlack},  // code -1 is empty
        {26, 68, kTileColours[1]}, {80, 68, kTileColours[2]},
        {44, 68, kTileColours[7]}, {45, 68, kTileColours[7]}, {46, 68, kBlack},  // tile 7 is 4 pixels wide
        {95, 68, kBlack},                                           // past the region
        {26, 90, kBlack},                                           // code 9: past the tileset's tiles
        {44, 90, kTileColours[3]}, {44, 99, kTileColours[3]}, {44, 100, kBlack},  // cut by the region
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_TRUE(near(screenPixel(p.x, p.y), p.colour, 0));
    }
    EXPECT_EQ(screen->getClipWidth(), INT_MAX);  // the clip is reset after the layer
}

TEST_F(MapPaintTest, GridDrawsTheSamePixelsAsEachTileAloneThroughItsCellsClip) {
    // A translucent tileset whose pixels all differ, 4 tiles a row (the last 4 wide), over a
    // background, the view at an offset that is not a tile's multiple and a region that
    // cuts cells on every side.
    put(11, resbuild::imageFile(11, fixtures::encodeRgba(100, 64, fixtures::noisePixels(100, 64, 3))));
    const resbuild::CodeGrid codes = {{5, 0, -1, 3, 7}, {1, 7, 2, 6, 4}, {9, 3, -1, 0, 5}, {2, 2, 1, 7, 3}};
    auto map = wholeMap({gridLayer(11, codes)});
    ASSERT_TRUE(map);
    const int drawX = 10, drawY = 20, offX = 13, offY = 7, w = 121, h = 90;
    screen->setColor(0x406080);
    screen->fillRect(0, 0, 200, 150);
    map->paint(screen.get(), drawX, drawY, offX, offY, w, h);
    const std::vector<uint8_t> painted = fixtures::screenBytes();

    fixtures::resetScreen();
    screen->setColor(0x406080);
    screen->fillRect(0, 0, 200, 150);
    auto tileset = ResManager::getPng(11, true);
    ASSERT_TRUE(tileset);
    for (int r = 0; r < static_cast<int>(codes.size()); ++r) {
        for (int c = 0; c < static_cast<int>(codes[0].size()); ++c) {
            const int k = codes[static_cast<size_t>(r)][static_cast<size_t>(c)];
            const int subX = 32 * (k % 4), subY = 32 * (k / 4);
            if (k < 0 || subY >= 64) continue;
            const int x = drawX + 32 * c - offX, y = drawY + 32 * r - offY;
            const int left = std::max(x, drawX), top = std::max(y, drawY);
            screen->setClip(left, top, std::min(x + 32, drawX + w) - left, std::min(y + 32, drawY + h) - top);
            tileset->draw(screen.get(), x, y, -1, subX, subY, std::min(32, 100 - subX), 32, 0, true);
        }
    }
    screen->setClip(0, 0, fixtures::kScreenW, fixtures::kScreenH);
    const std::vector<uint8_t> alone = fixtures::screenBytes();
    ASSERT_EQ(painted.size(), alone.size());
    size_t differing = 0;
    for (size_t i = 0; i < painted.size(); ++i)
        differing += painted[i] != alone[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_FALSE(near(screenPixel(drawX + 5, drawY + 5), {64, 96, 128, 255}, 0)) << "no tile was drawn";
}

TEST_F(MapPaintTest, ViewOffsetShiftsTheGridAndGridsWithoutCellsDrawNothing) {
    auto map = wholeMap({gridLayer(10, {{0, 1, 2}})});
    map->paint(screen.get(), 0, 0, 16, 0, 64, 32);
    EXPECT_TRUE(near(screenPixel(8, 8), kTileColours[0], 0));
    EXPECT_TRUE(near(screenPixel(24, 8), kTileColours[1], 0));
    EXPECT_TRUE(near(screenPixel(60, 8), kTileColours[2], 0));

    fixtures::resetScreen();
    auto empty = wholeMap({gridLayer(10, {}, 1)}, 51);
    ASSERT_EQ(empty->layers.size(), 1u);
    empty->paint(screen.get(), 0, 0, 0, 0, 64, 32);
    EXPECT_TRUE(near(screenPixel(8, 8), kBlack, 0));
}

TEST_F(MapPaintTest, FirstLayerIsPaintedOnTopAndMissingImagesStayEmpty) {
    platform::ConsoleCapture console;
    auto map = wholeMap({randomLayer({1, 99}, {{0, -1, 1}}), randomLayer({2, 3, 4}, {{0, 2, 1}})});
    ASSERT_TRUE(map);
    EXPECT_TRUE(console.contains("warning：地图随机层载入图元失败"));
    map->paint(screen.get(), 0, 0, 0, 0, 96, 32);
    EXPECT_TRUE(near(screenPixel(16, 16), kRed, 0));     // the first layer covers the second
    EXPECT_TRUE(near(screenPixel(48, 16), kYellow, 0));  // code 2 shows image 2 of the list
    EXPECT_TRUE(near(screenPixel(80, 16), kBlue, 0));    // code 1 of the first layer has no image
}

TEST_F(MapPaintTest, HigherRuleSublayersCoverLowerOnes) {
    resbuild::MapLayerSpec rule;
    rule.type = 9;
    rule.tileWidth = rule.tileHeight = 32;
    rule.sublayers = {{{1, 2}, {{0, 1, -1}}}, {{3, -1}, {{0, 1, -1}}}};
    auto map = wholeMap({rule});
    ASSERT_TRUE(map);
    map->paint(screen.get(), 0, 0, 0, 0, 96, 32);
    EXPECT_TRUE(near(screenPixel(16, 16), kBlue, 0));   // sublayer 1 over sublayer 0
    EXPECT_TRUE(near(screenPixel(48, 16), kGreen, 0));  // sublayer 1's image is none
    EXPECT_TRUE(near(screenPixel(80, 16), kBlack, 0));
}

// A streamed map of 100 x 100 areas with one random-tile layer of 32 x 32 tiles whose
// images are red and green.
Bytes randomBlock(const std::vector<std::pair<MapInfo::Cell, resbuild::AreaItemSpec>>& areas) {
    resbuild::BlockLayerSpec layer;
    layer.type = 8;
    layer.tileWidth = layer.tileHeight = 32;
    layer.images = {1, 2};
    std::vector<resbuild::AreaSpec> specs;
    for (const auto& [cell, item] : areas)
        specs.push_back({cell[0], cell[1], {item}});
    return resbuild::mapBlock(400, 100, 100, 100, {layer}, specs);
}

resbuild::AreaItemSpec tilesAt(int type, int firstRow, int firstCol, const resbuild::CodeGrid& tiles) {
    resbuild::AreaItemSpec item;
    item.type = type;
    item.firstRow = firstRow;
    item.firstCol = firstCol;
    item.tiles = tiles;
    return item;
}

// Codes past their image list and rule pairs for sublayers the layer lacks draw nothing;
// every other layer and cell of the map draws, whole and streamed.
TEST_F(MapPaintTest, StrayCodesAndPairsDrawNothingAndTheRestDraws) {
    resbuild::MapLayerSpec rule;
    rule.type = 9;
    rule.tileWidth = rule.tileHeight = 32;
    rule.sublayers = {{{2}, {{5, 0, 0}}}, {{3}, {{-1, -1, 6}}}};  // codes 5 and 6 name no image
    auto map = wholeMap({randomLayer({1}, {{0, 3, -1}}), rule});  // code 3 names no image
    ASSERT_TRUE(map);
    map->paint(screen.get(), 0, 0, 0, 0, 96, 32);
    EXPECT_TRUE(near(screenPixel(16, 16), kRed, 0));
    EXPECT_TRUE(near(screenPixel(48, 16), kGreen, 0));
    EXPECT_TRUE(near(screenPixel(80, 16), kGreen, 0));

    fixtures::resetScreen();
    resbuild::BlockLayerSpec random;
    random.type = 8;
    random.tileWidth = random.tileHeight = 32;
    random.images = {1, 2};
    resbuild::BlockLayerSpec streamedRule = random;
    streamedRule.type = 9;
    streamedRule.sublayerImages = {{3}};
    resbuild::AreaItemSpec rules;
    rules.type = 9;
    // Pairs (sublayer, code): sublayers 4 and 5 do not exist, code 7 names no image.
    rules.cells = {{{{0, 0}}, {{0, 0}, {5, 0}}, {{4, 1}, {0, 0}}, {{0, 7}}}};
    MapInfo::setMapBufferRows(1);
    MapInfo::setMapBufferCols(1);
    auto streamed = fixtures::streamedMap({resbuild::mapBlock(
        400, 100, 200, 100, {random, streamedRule}, {{0, 0, {tilesAt(8, 0, 0, {{0, 9, -1, -1}}), rules}}})});
    ASSERT_TRUE(streamed);
    streamed->flushMapInfo(0, 0);
    streamed->paint(screen.get(), 0, 0, 0, 0, 200, 100);
    EXPECT_TRUE(near(screenPixel(16, 16), kRed, 0));     // the random layer over the rule layer
    EXPECT_TRUE(near(screenPixel(48, 16), kBlue, 0));    // random code 9 draws nothing
    EXPECT_TRUE(near(screenPixel(80, 16), kBlue, 0));    // the pair for sublayer 4 draws nothing
    EXPECT_TRUE(near(screenPixel(112, 16), kBlack, 0));  // rule code 7 draws nothing
}

TEST_F(MapPaintTest, StreamedTileIsDrawnByTheAreaHoldingItUnlessItsColumnIsTheWindowsLast) {
    struct Case {
        const char* what;
        int windowCols;
        bool secondListsIt;
        Rgba atTile;
    };
    const Case cases[] = {
        {"area 0 is not the last column", 2, false, kBlack},
        {"area 0 is the last column", 1, false, kRed},
        {"area 1 lists the tile too", 2, true, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::resetScreen();
        MapInfo::setMapBufferRows(1);
        MapInfo::setMapBufferCols(c.windowCols);
        const auto first = tilesAt(8, 0, 0, {{-1, -1, 0, 0}});  // tiles at x 64 and 96, both red
        const auto second = tilesAt(8, 0, 3, {{c.secondListsIt ? 1 : -1}});
        auto map = fixtures::streamedMap({randomBlock({{{0, 0}, first}, {{0, 1}, second}})});
        map->flushMapInfo(0, 0);
        map->paint(screen.get(), 0, 0, 0, 0, 200, 100);
        EXPECT_TRUE(near(screenPixel(80, 16), kRed, 0));
        EXPECT_TRUE(near(screenPixel(110, 16), c.atTile, 0));
    }
}

TEST_F(MapPaintTest, PathLinesDrawTheTableEntryOfTheirCode) {
    resbuild::BlockLayerSpec layer;
    layer.type = 10;
    layer.tileWidth = 32;
    layer.tileHeight = 32;
    const auto lines = tilesAt(10, 0, 0, {{1, 0}, {2, 0}});  // rows 16 pixels apart
    MapInfo::setMapBufferRows(1);
    MapInfo::setMapBufferCols(1);
    auto map = fixtures::streamedMap({resbuild::mapBlock(200, 200, 200, 200, {layer}, {{0, 0, {lines}}})});
    map->flushMapInfo(0, 0);
    WapLayer::setCachePathLineResIds({4, 1});
    map->paint(screen.get(), 0, 0, 0, 0, 200, 200);
    EXPECT_TRUE(near(screenPixel(40, 8), kYellow, 0));  // code 1: entry 0, two tiles wide
    EXPECT_TRUE(near(screenPixel(16, 40), kRed, 0));    // code 2 at y 16: entry 1 over entry 0
    EXPECT_TRUE(near(screenPixel(80, 8), kBlack, 0));   // code 0 is empty

    fixtures::resetScreen();
    WapLayer::setCachePathLineResIds({2});  // a new table is used from the next paint
    map->paint(screen.get(), 0, 0, 0, 0, 200, 200);
    EXPECT_TRUE(near(screenPixel(16, 8), kGreen, 0));
    EXPECT_TRUE(near(screenPixel(16, 40), kBlack, 0));  // code 2 is past the table's end
}

TEST_F(MapPaintTest, SceneryShowsPartsAndFirstFramesAndStreamedObjectsOnce) {
    put(5, fixtures::tilesetImage(5, 32, 16, 16, 16, {kRed, kGreen}));
    put(6, resbuild::referenceFile(6, 5, -1));
    put(7, fixtures::animationOf(7, 100, 16, 16, 8, 8, {2, 3}));
    resbuild::MapLayerSpec scenery;
    scenery.type = 2;
    scenery.objects = {{4, -1, -1, 10, 10, 0}, {7, -1, 0, 108, 18, 0}};
    auto map = wholeMap({scenery});
    ASSERT_TRUE(map);
    map->paint(screen.get(), 0, 0, 0, 0, 200, 100);
    EXPECT_TRUE(near(screenPixel(20, 20), kYellow, 0));
    EXPECT_TRUE(near(screenPixel(104, 14), kGreen, 0));  // frame 0 of the animation around its base point
    EXPECT_TRUE(near(screenPixel(90, 14), kBlack, 0));

    // A translucent picture listed by two neighbouring areas is drawn once, not twice.
    fixtures::resetScreen();
    put(8, fixtures::solidImage(8, 40, 20, {255, 0, 0, 128}));
    resbuild::BlockLayerSpec layer;
    layer.type = 2;
    resbuild::AreaItemSpec item;
    item.type = 2;
    item.objects = {{8, -1, 0, 90, 10, 0}};
    MapInfo::setMapBufferRows(1);
    MapInfo::setMapBufferCols(2);
    auto streamed = fixtures::streamedMap({resbuild::mapBlock(200, 100, 100, 100, {layer}, {{0, 0, {item}}, {0, 1, {item}}})});
    streamed->flushMapInfo(0, 0);
    streamed->paint(screen.get(), 0, 0, 0, 0, 200, 100);
    EXPECT_TRUE(near(screenPixel(110, 20), {128, 0, 0, 255}, 3));
}

TEST(MapVisibilityTest, ItemsTouchingTheViewCountAsVisible) {
    struct Case {
        int x, y, w, h;
        bool visible;
    };
    // A series with base (16, 32) and size 32 x 40 at (100, 100) starts at (84, 68).
    const Case cases[] = {{84, 68, 32, 40, true}, {85, 68, 32, 40, false}, {-32, 0, 32, 8, true},
                          {10, 10, 4, 4, true}, {-40, 0, 32, 8, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MapLayer::visible(c.x, c.y, c.w, c.h, 0, 0, 84, 68), c.visible) << c.x << ", " << c.y;
}

}  // namespace
