// The actor layer: depth levels ordered by y, shown and hidden levels, the map's own
// actors placed at each reset (also once their animation arrives late), and actors
// drawn and animated on the test clock.
#include <gtest/gtest.h>

#include <chrono>

#include "classes/engine/res/ActLayer.h"
#include "classes/engine/res/Sprite.h"
#include "classes/engine/res/SpriteInfo.h"
#include "tests/classes/engine/res/MapFixture.h"

namespace {

using fixtures::near;
using fixtures::screenPixel;
using fixtures::kBlack;
using fixtures::kBlue;
using fixtures::kGreen;
using fixtures::kRed;

class ActLayerTest : public fixtures::MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        put(1, fixtures::solidImage(1, 16, 16, kRed));
        put(2, fixtures::solidImage(2, 16, 16, kGreen));
        put(3, fixtures::solidImage(3, 16, 16, kBlue));
        put(20, fixtures::animationOf(20, 100, 16, 16, 0, 0, {1, 2}));  // red, then green
        put(21, fixtures::animationOf(21, 100, 16, 16, 0, 0, {3}));
    }
    std::shared_ptr<Sprite> sprite(int id, int x, int y) {
        return Sprite::sprite(ResManager::getSpriteInfo(id, true), x, y);
    }
    // A whole map with one actor layer.
    std::shared_ptr<MapInfo> actorMap(const std::vector<resbuild::MapObject>& actors, int id = 60) {
        resbuild::MapLayerSpec layer;
        layer.type = 7;
        layer.objects = actors;
        put(id, resbuild::mapFile(id, 320, 320, {layer}));
        return std::dynamic_pointer_cast<MapInfo>(ResManager::getMapInfo(id, true));
    }
};

TEST_F(ActLayerTest, LevelsKeepInsertionOrderByY) {
    ActLayer layer;
    auto a = sprite(20, 0, 50), b = sprite(20, 0, 10), c = sprite(20, 0, 50);
    for (const auto& s : {a, b, c})
        layer.addToLayer(2, s, 0);
    layer.addToLayer(5, a, 0);   // no such level
    layer.addToLayer(-1, a, 0);
    const auto& level = layer.level(2);
    ASSERT_EQ(level.size(), 3u);
    EXPECT_EQ(level[0].sprite, b);
    EXPECT_EQ(level[1].sprite, a);
    EXPECT_EQ(level[2].sprite, c);
}

TEST_F(ActLayerTest, HiddenLevelIsNeitherDrawnNorAdvanced) {
    fixtures::resetScreen();
    auto screen = fixtures::makeScreenGraphics();
    ActLayer layer;
    auto walker = sprite(20, 10, 10);
    walker->play(0, -1);
    layer.addToLayer(1, walker, 0);
    layer.setLevelShowInfo(1, false);
    layer.run();
    layer.draw(screen.get(), 0, 0, 480, 320, false);
    EXPECT_EQ(walker->getCurFrame(), 0);
    EXPECT_TRUE(near(screenPixel(12, 12), kBlack, 0));

    layer.setLevelShowInfo(1, true);
    layer.run();  // a new sprite advances on its first tick
    EXPECT_EQ(walker->getCurFrame(), 1);
    layer.draw(screen.get(), 0, 0, 480, 320, false);
    EXPECT_TRUE(near(screenPixel(12, 12), kGreen, 0));
    layer.run();
    EXPECT_EQ(walker->getCurFrame(), 1);  // not before the delay has passed on the clock
    clock.advance(std::chrono::milliseconds(101));
    layer.run();
    EXPECT_EQ(walker->getCurFrame(), 0);
}

TEST_F(ActLayerTest, LowerActorsCoverHigherOnesAndTheViewOffsetMovesThem) {
    fixtures::resetScreen();
    auto screen = fixtures::makeScreenGraphics();
    auto map = actorMap({});
    ASSERT_TRUE(map);
    map->addToLayer(0, sprite(21, 108, 58), 0);  // blue, lower on the map
    map->addToLayer(0, sprite(20, 100, 50), 0);  // red, higher
    map->drawActLayer(screen.get(), 100, 50, 480, 320);
    EXPECT_TRUE(near(screenPixel(4, 4), kRed, 0));
    EXPECT_TRUE(near(screenPixel(12, 12), kBlue, 0));
}

TEST_F(ActLayerTest, MapActorsAppearAtResetAndScriptSpritesGoAtTheNext) {
    ResManager::getRes(20, true);  // loaded before the map asks without waiting
    ResManager::getRes(21, true);
    auto map = actorMap({{20, -1, 0, 40, 30, 2}, {21, -1, 0, 10, 20, 0}});
    ASSERT_TRUE(map);
    ActLayer* layer = map->actLayer();
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->level(0).empty());  // not before the first reset
    ASSERT_EQ(layer->base().size(), 2u);
    map->setBaseActLevel(3);
    map->resetLayer();
    const auto& level = layer->level(3);
    ASSERT_EQ(level.size(), 2u);
    EXPECT_EQ(level[0].sprite->y, 20);
    EXPECT_EQ(level[1].sprite->y, 30);
    EXPECT_EQ(level[1].flip, 2);
    EXPECT_TRUE(level[1].sprite->isPlaying);

    map->addToLayer(3, sprite(20, 0, 0), 0);
    EXPECT_EQ(layer->level(3).size(), 3u);
    map->resetLayer();
    EXPECT_EQ(layer->level(3).size(), 2u);
}

TEST_F(ActLayerTest, ActorWhoseAnimationArrivesLateBecomesASprite) {
    auto map = actorMap({{30, -1, 1, 5, 5, 0}});  // resource 30 is not there yet
    ActLayer* layer = map->actLayer();
    ASSERT_EQ(layer->base().size(), 1u);
    EXPECT_FALSE(layer->base()[0].sprite);
    map->resetLayer();
    ASSERT_EQ(layer->level(0).size(), 1u);
    EXPECT_FALSE(layer->level(0)[0].sprite);
    map->runActLayer();  // still pending
    EXPECT_FALSE(layer->level(0)[0].sprite);

    put(30, fixtures::animationOf(30, 100, 16, 16, 0, 0, {1}, 2));
    ResManager::loaderPass();
    map->runActLayer();
    ASSERT_TRUE(layer->level(0)[0].sprite);
    EXPECT_EQ(layer->level(0)[0].sprite->getCurSeries(), 1);
    map->resetLayer();  // the base record too
    ASSERT_TRUE(layer->level(0)[0].sprite);
    EXPECT_FALSE(layer->isBaseSpriteReseted);  // a record was still pending at this reset
    map->resetLayer();
    EXPECT_TRUE(layer->isBaseSpriteReseted);
    EXPECT_TRUE(layer->level(0)[0].sprite);
}

TEST_F(ActLayerTest, MapWithoutActorLayerIgnoresActorCalls) {
    auto map = std::make_shared<MapInfo>();
    map->addToLayer(0, sprite(20, 0, 0), 0);
    map->resetLayer();
    map->runActLayer();
    EXPECT_EQ(map->actLayer(), nullptr);
}

}  // namespace
