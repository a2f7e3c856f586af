// MapInfo: a map, a stack of layers over one pixel rectangle (resource kind 4). It is read
// whole from a map resource and never changes after, or it is streamed: blocks of areas
// are committed into its layers' area caches, and a window of areas, the same for every
// layer, is moved over the map for painting.
//
// The window geometry is process-wide (class statics shared by every buffer map): the
// area size comes from each committed block's head, the window size and the cache limit
// from the script. A window of 0 rows or columns (or fewer) is no window; a negative cache
// limit keeps no area.
//
// Main thread only; blocks are decoded elsewhere (MapFormat) and committed here.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "classes/engine/res/MapFormat.h"
#include "classes/engine/res/Res.h"

class ActLayer;
class AttrLayer;
class MapLayer;
class OvTileLayer;
class Sprite;
class SurfaceLayer;

class MapInfo : public Res {
  public:
    using Cell = std::array<int16_t, 2>;  // area row, area column

    MapInfo();
    ~MapInfo() override;

    // The body of a map resource; false (with one console line) when it is refused, and
    // then the map is left as it was.
    bool load(OvDataInputStream& in);
    void load(const mapformat::WholeMap& map);
    // A map resource's body as a resource (the resource reader's kind 4); none, with one
    // console line naming the resource, when refused.
    static std::shared_ptr<Res> readBody(OvDataInputStream& in, int id);

    // One streamed block, decoded and committed now; false (one console line) when refused.
    bool loadRectArea(OvDataInputStream& in);
    // Commits a decoded block: layers made by the first block, base info (a later block's
    // tile sizes; its image lists are skipped), the areas into the caches. A later block
    // whose layers differ in number, type or order from the map's is refused whole.
    bool commitBlock(const mapformat::MapBlock& block);

    // Layers from last to first (the first of the file on top), the clip reset after each.
    void paint(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h);

    // Moves the window of every streamed layer to start at (row, startCol).
    void flushMapInfo(int row, int startCol);
    // Moves the window towards the centre area (row, col) by at most reqSize areas in
    // the direction (0 left, 1 right, 2 up, 3 down).
    void flushMapInfo(int row, int col, int reqDir, int reqSize);

    // The window's areas row by row, then the cached areas' keys.
    std::vector<Cell> getCacheRects() const;
    // The first area of the last block read, handed over once.
    std::optional<Cell> getloadStartRectPos() { return std::exchange(loadStartRectPos, std::nullopt); }
    // The cache keys of the last streamed layer a block or a window shift touched.
    const std::vector<int32_t>& getCacheAreasKey() const;

    // Forwarded to the first actor layer; nothing without one.
    void drawActLayer(Graphics* g, int offX, int offY, int w, int h);
    void runActLayer();
    void addToLayer(int level, std::shared_ptr<Sprite> sprite, int flip);
    void setLevelShowInfo(int level, bool isDraw);
    void setBaseActLevel(int level);
    void resetLayer();
    ActLayer* actLayer() const;

    int mapWidth() const override { return width; }
    int mapHeight() const override { return height; }

    static int getMapCacheMaxSize();
    static void setMapCacheMaxSize(int size);
    static int getMapBufferW();
    static int getMapBufferH();
    static int getMapBufferRows();
    static int getMapBufferCols();
    static void setMapBufferRows(int rows);
    static void setMapBufferCols(int cols);
    // Back to the values of a fresh process (tests).
    static void resetStatics();

    std::vector<std::shared_ptr<MapLayer>> layers;
    std::shared_ptr<OvTileLayer> title;
    std::shared_ptr<SurfaceLayer> surface;
    std::shared_ptr<AttrLayer> attr;
    int32_t width = 0, height = 0;
    int32_t curBufferStartRow = -1, curBufferStartCol = -1;
    std::optional<Cell> loadStartRectPos;

  private:
    bool layersMatch(const mapformat::MapBlock& block) const;
    // Not owned: the key list of one of the layers, or none (empty).
    const std::vector<int32_t>* cacheAreasKey = nullptr;
};
