// The map rows of the resource API: the table of maps by name and what names not held
// answer, buffer maps from script byte arrays, requests and cache rectangles as short
// arrays, and named sprites joining a map's actors.
#include <gtest/gtest.h>

#include "classes/engine/api/BaseRes.h"
#include "classes/engine/api/BaseResMaps.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/res/ActLayer.h"
#include "classes/engine/res/Map.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"
#include "tests/classes/engine/res/MapFixture.h"

namespace {

using fixtures::Bytes;

Ref<ScriptString> str(const char* text) {
    return ScriptString::fromUtf8(text);
}

Ref<NSBaseArray> bytesOf(const Bytes& bytes) {
    return NSBaseArray::initWithData(NSBaseArray::Byte, std::make_shared<platform::Bytes>(bytes));
}

std::vector<Map::Cell> cellsOf(NSBaseArray* array) {
    std::vector<Map::Cell> cells;
    for (int32_t i = 0; array && i < array->getLength(); ++i) {
        NSBaseArray* pair = array->getArrayValue(i);
        cells.push_back({static_cast<int16_t>(pair->getIntegerValue(0)), static_cast<int16_t>(pair->getIntegerValue(1))});
    }
    return cells;
}

class MapApiTest : public fixtures::MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        BaseRes::reset();
        BaseResMaps::reset();
        SysDef::setScreenW(480);
        SysDef::setScreenH(320);
    }
    void TearDown() override {
        BaseResMaps::reset();
        BaseRes::reset();
        MapTest::TearDown();
    }
    // Map resource 60, of 960 x 640 with one actor layer, and animation 21 for a sprite.
    void putActorMap() {
        put(20, fixtures::solidImage(20, 8, 8, fixtures::kRed));
        put(21, fixtures::animationOf(21, 100, 8, 8, 0, 0, {20}));
        resbuild::MapLayerSpec actors;
        actors.type = 7;
        put(60, resbuild::mapFile(60, 960, 640, {actors}));
    }
    platform::ConsoleCapture console;
};

TEST_F(MapApiTest, NamesNotHeldAnswerTheirRowsValue) {
    auto name = str("none");
    EXPECT_EQ(BaseResMaps::runMap(name.get(), 2, 10, 0), -1);
    EXPECT_EQ(BaseResMaps::runMap(nullptr, 2, 10, 0), -1);
    EXPECT_FALSE(BaseResMaps::getBufferReqDatas(name.get()));
    EXPECT_FALSE(BaseResMaps::getBufferMapCacheRects(name.get()));
    EXPECT_EQ(BaseResMaps::getMapW(name.get()), 0);
    EXPECT_EQ(BaseResMaps::getBufferMapRectW(name.get()), 0);
    BaseResMaps::drawMap(name.get());
    BaseResMaps::clearMap(name.get(), true);
}

TEST_F(MapApiTest, BufferMapFromAScriptArrayReportsItsWindowAndRequests) {
    BaseResMaps::setBufferMapBaseInfo(1, 2, 5);
    EXPECT_EQ(MapInfo::getMapBufferRows(), 1);
    EXPECT_EQ(MapInfo::getMapBufferCols(), 2);
    EXPECT_EQ(MapInfo::getMapCacheMaxSize(), 5);
    auto name = str("world");
    auto first = bytesOf(fixtures::sceneryBlock(1920, 320, 480, 320, {{0, 0}, {0, 1}, {0, 3}}));
    EXPECT_FALSE(BaseResMaps::newBufferMap(name.get(), 0, 0, first.get()));
    EXPECT_TRUE(BaseResMaps::newBufferMap(name.get(), 0, 0, first.get()));  // the name is taken
    EXPECT_EQ(BaseResMaps::getMapW(name.get()), 1920);
    EXPECT_EQ(BaseResMaps::getBufferMapRectW(name.get()), 480);
    EXPECT_EQ(cellsOf(BaseResMaps::getBufferMapCacheRects(name.get()).get()),
              (std::vector<Map::Cell>{{0, 0}, {0, 1}, {0, 3}}));

    BaseResMaps::setMapOffX(name.get(), 800);  // the view's centre in column 2, right of the window's
    EXPECT_EQ(BaseResMaps::runMap(name.get(), 0, 0, 0), 1);
    EXPECT_EQ(cellsOf(BaseResMaps::getBufferReqDatas(name.get()).get()), (std::vector<Map::Cell>{{0, 2}}));
    auto block = bytesOf(fixtures::sceneryBlock(1920, 320, 480, 320, {{0, 2}}));
    BaseResMaps::recieveBufferMapData(name.get(), block.get());
    BaseResMaps::runMap(name.get(), 0, 0, 0);
    ResManager::loaderPass();
    EXPECT_EQ(BaseResMaps::runMap(name.get(), 0, 0, 0), 1);
    EXPECT_EQ(BaseResMaps::getBufferMapStartCol(name.get()), 1);

    BaseResMaps::clearMap(name.get(), true);
    EXPECT_EQ(BaseResMaps::getMapW(name.get()), 0);
}

TEST_F(MapApiTest, WholeMapTakesNamedSpritesAndIsForgottenWhenCleared) {
    putActorMap();
    auto name = str("town"), hero = str("hero");
    BaseResMaps::newMap(name.get(), 60, 10, 20);
    EXPECT_EQ(BaseResMaps::getMapH(name.get()), 640);
    EXPECT_EQ(BaseResMaps::getMapOffY(name.get()), 20);
    ASSERT_EQ(BaseRes::newSprite(hero.get(), 21, 5, 5, true), 0);
    BaseResMaps::addToLayer(name.get(), 1, hero.get(), 2);
    auto map = BaseResMaps::getMap(u"town");
    ASSERT_TRUE(map && map->mapInfo && map->mapInfo->actLayer());
    const auto& level = map->mapInfo->actLayer()->level(1);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].sprite, BaseRes::getSprite(u"hero"));
    EXPECT_EQ(level[0].flip, 2);

    BaseResMaps::clearMap(name.get(), true);
    EXPECT_FALSE(BaseResMaps::getMap(u"town"));
    EXPECT_FALSE(ResManager::getRes(60));
}

// A map released without the flag is destroyed as it goes: cleared by name, or replaced
// under its name by a buffer map. The map resource leaves the table, so the next map of
// the same id reads it again and starts from fresh layers.
TEST_F(MapApiTest, ReleasingAMapDestroysItSoTheNextMapOfItsIdStartsFresh) {
    putActorMap();
    const auto block = bytesOf(fixtures::sceneryBlock(960, 320, 480, 320, {{0, 0}}));
    struct Case {
        const char* what;
        void (*release)(ScriptString* name, NSBaseArray* block);
    };
    const Case cases[] = {
        {"cleared without the flag",
         [](ScriptString* name, NSBaseArray*) { BaseResMaps::clearMap(name, false); }},
        {"replaced under its name",
         [](ScriptString* name, NSBaseArray* block) { BaseResMaps::resetBufferMap(name, 0, 0, block); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseResMaps::reset();
        auto name = str("town"), hero = str("hero");
        BaseResMaps::newMap(name.get(), 60, 0, 0);
        ASSERT_EQ(BaseRes::newSprite(hero.get(), 21, 5, 5, true), 0);
        BaseResMaps::addToLayer(name.get(), 1, hero.get(), 0);
        std::weak_ptr<MapInfo> first = BaseResMaps::getMap(u"town")->mapInfo;
        ASSERT_EQ(first.lock()->actLayer()->level(1).size(), 1u);

        c.release(name.get(), block.get());
        EXPECT_FALSE(ResManager::getRes(60)) << "the map resource left the table";
        EXPECT_TRUE(first.expired());

        auto again = str("again");
        BaseResMaps::newMap(again.get(), 60, 0, 0);
        auto map = BaseResMaps::getMap(u"again");
        ASSERT_TRUE(map && map->mapInfo && map->mapInfo->actLayer());
        EXPECT_TRUE(map->mapInfo->actLayer()->level(1).empty()) << "fresh layers";
        BaseRes::clearSprite(hero.get(), false);
    }
}

// Buffer maps drawn by the script's rows onto the screen: pictures 1 red, 2 green and 3 blue
// of one tile, and blocks of 960 x 320 pixels in two areas of 480 x 320.
class BufferMapDrawTest : public MapApiTest {
  protected:
    void SetUp() override {
        MapApiTest::SetUp();
        put(1, fixtures::solidImage(1, 32, 32, fixtures::kRed));
        put(2, fixtures::solidImage(2, 32, 32, fixtures::kGreen));
        put(3, fixtures::solidImage(3, 32, 32, fixtures::kBlue));
        fixtures::resetScreen();
        BaseRes::setGraphics(fixtures::makeScreenGraphics());
        BaseResMaps::setBufferMapBaseInfo(1, 1, 5);
    }
    static resbuild::BlockLayerSpec tileLayer(int type, std::vector<std::vector<int>> images) {
        resbuild::BlockLayerSpec layer;
        layer.type = type;
        layer.tileWidth = layer.tileHeight = 32;
        if (type == 8) layer.images = images.at(0);
        if (type == 9) layer.sublayerImages = std::move(images);
        return layer;
    }
    static Ref<NSBaseArray> block(const std::vector<resbuild::BlockLayerSpec>& layers,
                                  const std::vector<resbuild::AreaSpec>& areas) {
        return bytesOf(resbuild::mapBlock(960, 320, 480, 320, layers, areas));
    }
    // The colours of the first five tiles of the screen's top row.
    static std::vector<fixtures::Rgba> topRow() {
        std::vector<fixtures::Rgba> colours;
        for (int x = 16; x < 160; x += 32)
            colours.push_back(fixtures::screenPixel(x, 16));
        return colours;
    }
};

// A rule layer's image lists come from the first block: a later block listing another
// number of sublayers is read all the same (its lists skipped), the window moves to its
// area, and the area draws with the first block's pictures, pairs for sublayers the map's
// layer lacks drawing nothing.
TEST_F(BufferMapDrawTest, LaterBlocksRuleLayerMayListAnotherNumberOfSublayers) {
    using fixtures::kBlack, fixtures::kGreen, fixtures::kRed;
    resbuild::AreaItemSpec firstArea;
    firstArea.type = 9;
    firstArea.cells = {{{{0, 0}}}};
    const auto first = block({tileLayer(9, {{1}, {2}})}, {{0, 0, {firstArea}}});
    // Pairs (sublayer, code) in area column 1, whose first tile column is 15.
    resbuild::AreaItemSpec laterArea;
    laterArea.type = 9;
    laterArea.firstCol = 15;
    laterArea.cells = {{{{0, 0}}, {{1, 0}}, {{0, 0}, {1, 0}}, {{2, 0}, {0, 0}}, {{2, 0}}}};
    const std::vector<std::vector<std::vector<int>>> laterLists = {{{3}}, {{3}, {3}, {3}}};
    for (const auto& lists : laterLists) {
        SCOPED_TRACE(std::to_string(lists.size()) + " sublayers in the later block");
        fixtures::resetScreen();
        console.clear();
        auto name = str(lists.size() == 1 ? "fewer" : "more");
        ASSERT_FALSE(BaseResMaps::newBufferMap(name.get(), 0, 0, first.get()));
        BaseResMaps::setMapOffX(name.get(), 480);  // the view's centre in column 1, right of the window
        EXPECT_EQ(BaseResMaps::runMap(name.get(), 0, 0, 0), 1);
        EXPECT_EQ(cellsOf(BaseResMaps::getBufferReqDatas(name.get()).get()),
                  (std::vector<Map::Cell>{{0, 1}}));
        BaseResMaps::recieveBufferMapData(name.get(),
                                          block({tileLayer(9, lists)}, {{0, 1, {laterArea}}}).get());
        BaseResMaps::runMap(name.get(), 0, 0, 0);
        ResManager::loaderPass();
        EXPECT_EQ(BaseResMaps::runMap(name.get(), 0, 0, 0), 1);
        EXPECT_EQ(BaseResMaps::getBufferMapStartCol(name.get()), 1);
        BaseResMaps::drawMap(name.get());
        EXPECT_EQ(topRow(), (std::vector<fixtures::Rgba>{kRed, kGreen, kGreen, kRed, kBlack}));
        EXPECT_FALSE(console.contains("refused"));
    }
}

// Area items of a type without a body take their type byte and are skipped: the layer at
// their place gets nothing from that area, the next item goes to the next layer, and the
// map is read and drawn.
TEST_F(BufferMapDrawTest, FirstBlocksItemsWithoutABodyAreSkipped) {
    using fixtures::kBlack, fixtures::kBlue, fixtures::kRed;
    resbuild::AreaItemSpec top, none, bottom, beyond;
    top.type = 8;
    top.tiles = {{0}};
    none.type = 0;
    bottom.type = 8;
    bottom.tiles = {{0, 0}};
    beyond.type = 4;  // past the last layer
    auto name = str("world");
    const auto first = block({tileLayer(8, {{1}}), tileLayer(8, {{2}}), tileLayer(8, {{3}})},
                             {{0, 0, {top, none, bottom, beyond}}});
    ASSERT_FALSE(BaseResMaps::newBufferMap(name.get(), 0, 0, first.get()));
    EXPECT_EQ(BaseResMaps::getMapW(name.get()), 960);
    EXPECT_EQ(BaseResMaps::getMapH(name.get()), 320);
    BaseResMaps::drawMap(name.get());
    EXPECT_EQ(topRow(), (std::vector<fixtures::Rgba>{kRed, kBlue, kBlack, kBlack, kBlack}));
    EXPECT_FALSE(console.contains("refused"));
}

}  // namespace
