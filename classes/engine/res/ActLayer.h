// ActLayer: the actor layer (layer type 7): animated sprites in five depth levels, each
// level ordered by y at insertion so that lower actors cover higher ones. The map's own
// actors go into the base level at each resetLayer; the script adds its named sprites
// (the same objects as in its table) to any level. Not painted with the map: the script
// draws and advances it on its own.
//
// An actor whose animation is not loaded yet waits as a pending record and becomes a
// sprite at a later run or resetLayer.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "classes/engine/res/SurfaceLayer.h"

class Sprite;

class ActLayer : public SurfaceLayer {
  public:
    static constexpr int kLevels = 5;

    struct Entry {
        std::shared_ptr<Sprite> sprite;  // null: a pending record
        int16_t resId = 0;
        int32_t x = 0, y = 0;
        int series = 0;
        int flip = 0;
        int32_t sortY() const;
    };

    ActLayer() : SurfaceLayer(mapformat::kActors) {}

    // Whole form: the objects (resources asked for without waiting), then flushBaseAct.
    void load(const mapformat::WholeLayer& body) override;
    void flushRectInfo(int newStartRow, int newStartCol, int rectStartRow, int rectStartCol, int rectRowNum,
                       int rectColNum) override;
    // Actors are drawn by drawActLayer, not with the map.
    void paint(Graphics*, int, int, int, int, int, int) override {}

    void flushBaseAct();
    void resetLayer();
    void setBaseActLevel(int level) { baseLevel = level; }
    void setLevelShowInfo(int level, bool isDraw);
    void addToLayer(int level, std::shared_ptr<Sprite> sprite, int flip);
    void run();
    void draw(Graphics* g, int offX, int offY, int w, int h, bool is);

    const std::vector<Entry>& level(int n) const { return allActs[static_cast<size_t>(n)]; }
    const std::vector<Entry>& base() const { return baseActs; }

    int32_t baseLevel = 0;
    std::array<int, kLevels> isLevelDraw{};
    bool isBaseSpriteReseted = false;

  private:
    static void insertByY(std::vector<Entry>& list, Entry entry);
    // A pending record whose resource arrived becomes a sprite; false when it must go.
    static bool complete(Entry& entry);

    std::array<std::vector<Entry>, kLevels> allActs;
    std::vector<Entry> baseActs;
};
