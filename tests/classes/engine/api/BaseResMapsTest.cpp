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

}  // namespace
