/*
 * Turns decoded map bytes into a stack of MapLayer objects and keeps that stack in step as
 * streamed blocks arrive. A whole map is decoded once, and its layers are built and filled in file
 * order. A streamed block is decoded and then passed to commitBlock. The first block creates the
 * layers, and later blocks must match them and only add areas to each layer's cache. flushMapInfo
 * moves every streamed layer's window together and records the new start. The window geometry
 * lives in process-wide atomics that every MapInfo reads.
 */
#include "classes/engine/res/MapInfo.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/ActLayer.h"
#include "classes/engine/res/AttrLayer.h"
#include "classes/engine/res/OvTileLayer.h"
#include "classes/engine/res/RandomTileLayer.h"
#include "classes/engine/res/RuleTileLayer.h"
#include "classes/engine/res/SurfaceLayer.h"
#include "classes/engine/res/WapLayer.h"
#include "platform/foundation/Console.h"

using platform::Console;

namespace {

// The window geometry shared by every buffer map (signed 16-bit, as the script sets it).
std::atomic<int16_t> mapCacheMaxSize{20};
// The area width and height are overwritten by each committed block; rows and columns change only
// through their setters.
std::atomic<int16_t> mapBufferW{0}, mapBufferH{0};
std::atomic<int16_t> mapBufferRows{0}, mapBufferCols{0};

// Returned by reference when no layer key list is recorded, so callers always get a list that
// outlives the call.
const std::vector<int32_t> kNoKeys;

// Chooses by type code rather than by dynamic class: types 8, 9 and 10 are treated as tile layers,
// and every other type gives null.
TileLayer* asTileLayer(MapLayer* layer) {
    const int t = layer->layerType;
    return t == mapformat::kRandomTiles || t == mapformat::kRuleTiles || t == mapformat::kWap
               ? static_cast<TileLayer*>(layer)
               : nullptr;
}

// Only scenery and actor layers are switched into cache mode here; type 10 and any other type
// reaching the default become a WapLayer.
std::shared_ptr<MapLayer> makeStreamedLayer(const mapformat::BlockLayer& info) {
    switch (info.type) {
        case mapformat::kScenery: {
            auto layer = std::make_shared<SurfaceLayer>();
            layer->setIsCache(true);
            return layer;
        }
        case mapformat::kActors: {
            auto layer = std::make_shared<ActLayer>();
            layer->setIsCache(true);
            return layer;
        }
        case mapformat::kRandomTiles:
            return std::make_shared<RandomTileLayer>();
        case mapformat::kRuleTiles:
            return std::make_shared<RuleTileLayer>();
        default:
            return std::make_shared<WapLayer>();
    }
}

}  // namespace

MapInfo::MapInfo() {
    resType = kKindMap;
}
MapInfo::~MapInfo() = default;

// The map is touched only after decoding succeeds, so a refused body leaves the previous layers
// and size in place.
bool MapInfo::load(OvDataInputStream& in) {
    std::string why;
    std::optional<mapformat::WholeMap> map = mapformat::decodeWholeMap(in, why);
    if (!map) {
        Console::logf("map refused: %s", why.c_str());
        return false;
    }
    load(*map);
    return true;
}

// Everything is cleared first. title, surface and attr keep the last layer of their type. Types
// without a case, such as 10, are dropped, so layers holds fewer entries than map.layers when such
// types occur.
void MapInfo::load(const mapformat::WholeMap& map) {
    layers.clear();
    title.reset();
    surface.reset();
    attr.reset();
    width = map.width;
    height = map.height;
    for (const mapformat::WholeLayer& body : map.layers) {
        switch (body.type) {
            case mapformat::kTileGrid: {
                auto layer = std::make_shared<OvTileLayer>();
                layer->load(body);
                title = layer;
                layers.push_back(layer);
                break;
            }
            case mapformat::kScenery: {
                auto layer = std::make_shared<SurfaceLayer>();
                layer->load(body);
                surface = layer;
                layers.push_back(layer);
                break;
            }
            case mapformat::kAttributes: {
                auto layer = std::make_shared<AttrLayer>();
                layer->load(body);
                attr = layer;
                layers.push_back(layer);
                break;
            }
            case mapformat::kActors: {
                auto layer = std::make_shared<ActLayer>();
                layer->load(body);
                layers.push_back(layer);
                break;
            }
            case mapformat::kRandomTiles:
            case mapformat::kRuleTiles: {
                std::shared_ptr<TileLayer> layer;
                if (body.type == mapformat::kRandomTiles)
                    layer = std::make_shared<RandomTileLayer>();
                else
                    layer = std::make_shared<RuleTileLayer>();
                layer->loadTiles(body);
                layers.push_back(layer);
                break;
            }
            default:
                break;
        }
    }
}

// Builds a fresh MapInfo on each call; nothing is shared between resources.
std::shared_ptr<Res> MapInfo::readBody(OvDataInputStream& in, int id) {
    std::string why;
    std::optional<mapformat::WholeMap> decoded = mapformat::decodeWholeMap(in, why);
    if (!decoded) {
        Console::logf("resource %d: map refused: %s", id, why.c_str());
        return nullptr;
    }
    auto map = std::make_shared<MapInfo>();
    map->load(*decoded);
    return map;
}

bool MapInfo::loadRectArea(OvDataInputStream& in) {
    std::string why;
    std::optional<mapformat::MapBlock> block = mapformat::decodeMapBlock(in, why);
    if (!block) {
        Console::logf("map block refused: %s", why.c_str());
        return false;
    }
    return commitBlock(*block);
}

// A later block's image lists are not used (the first block's stay), so a rule layer may
// list another number of sublayers: its areas' pairs for sublayers the map's layer lacks
// draw nothing.
bool MapInfo::layersMatch(const mapformat::MapBlock& block) const {
    // Needs the same count and the same type at every index, and every existing layer must be
    // streamed, so a map loaded whole refuses every block.
    if (block.layers.size() != layers.size()) return false;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i]->layerType != block.layers[i].type || !layers[i]->isStreamed()) return false;
    return true;
}

bool MapInfo::commitBlock(const mapformat::MapBlock& block) {
    // An empty stack marks the first block, including a whole map that kept no layers.
    const bool first = layers.empty();
    if (!first && !layersMatch(block)) {
        Console::log("map block refused: its layers differ from the map's");
        return false;
    }
    // The area size is stored process-wide before any area loads, so it is shared with every other
    // buffer map.
    mapBufferW = block.areaW;
    mapBufferH = block.areaH;
    width = block.width;
    height = block.height;
    for (size_t i = 0; i < block.layers.size(); ++i) {
        if (first) layers.push_back(makeStreamedLayer(block.layers[i]));
        // After the base info, the tile layer's row and column counts come from the map's pixel
        // size and the layer's tile size via OrvelAPI::divEnter.
        if (TileLayer* tiles = asTileLayer(layers[i].get())) {
            tiles->loadRectBaseInfo(block.layers[i], first);
            tiles->setRow(OrvelAPI::divEnter(height, tiles->getTileH()));
            tiles->setCol(OrvelAPI::divEnter(width, tiles->getTileW()));
        }
    }
    // Handed out once by getloadStartRectPos; a block with no areas keeps the previous value.
    if (!block.areas.empty()) loadStartRectPos = Cell{block.areas[0].row, block.areas[0].col};
    // Reset here and then set by each layer that takes an item, so it ends on the last one; if no
    // item has a body it stays null and the key list reads as empty.
    cacheAreasKey = nullptr;
    for (const mapformat::BlockArea& area : block.areas) {
        for (size_t j = 0; j < area.items.size(); ++j) {
            // Item j is handed to layer j, so the item order must follow the block's layer order.
            if (!area.items[j].hasBody()) continue;
            layers[j]->loadRectArea(area.items[j], area.row, area.col);
            cacheAreasKey = layers[j]->cacheAreasKey();
        }
    }
    return true;
}

void MapInfo::paint(Graphics* g, int drawX, int drawY, int offX, int offY, int w, int h) {
    if (!g) return;
    // Drawn last to first, so the first layer of the file ends on top; resetting the clip stops
    // one layer's clip from cutting the next.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        (*it)->paint(g, drawX, drawY, offX, offY, w, h);
        MapLayer::resetClip(g);
    }
}

// Each layer gets the old start as well as the new one, and the start is recorded only after every
// streamed layer has moved; before the first call both starts are -1.
void MapInfo::flushMapInfo(int row, int startCol) {
    const int rows = getMapBufferRows(), cols = getMapBufferCols();
    for (const auto& layer : layers) {
        if (!layer->isStreamed()) continue;
        layer->flushRectInfo(row, startCol, curBufferStartRow, curBufferStartCol, rows, cols);
        cacheAreasKey = layer->cacheAreasKey();
    }
    curBufferStartRow = row;
    curBufferStartCol = startCol;
}

// The shift is how far the requested area sits past the window's centre, capped at reqSize; for
// example, with 6 columns, start column 10 and col 12, left gives min(reqSize, 10 + 3 - 12) = 1,
// moving the start to 9; a result of 0 or less moves nothing.
void MapInfo::flushMapInfo(int row, int col, int reqDir, int reqSize) {
    const int rows = getMapBufferRows(), cols = getMapBufferCols();
    int g = 0;
    switch (reqDir) {
        case 0:
            g = std::min(reqSize, curBufferStartCol + cols / 2 - col);
            if (g > 0) flushMapInfo(curBufferStartRow, curBufferStartCol - g);
            break;
        case 1:
            g = std::min(reqSize, col + cols / 2 - curBufferStartCol - cols + 1);
            if (g > 0) flushMapInfo(curBufferStartRow, curBufferStartCol + g);
            break;
        case 2:
            g = std::min(reqSize, curBufferStartRow + rows / 2 - row);
            if (g > 0) flushMapInfo(curBufferStartRow - g, curBufferStartCol);
            break;
        case 3:
            g = std::min(reqSize, row + rows / 2 - curBufferStartRow - rows + 1);
            if (g > 0) flushMapInfo(curBufferStartRow + g, curBufferStartCol);
            break;
        default:
            break;
    }
}

const std::vector<int32_t>& MapInfo::getCacheAreasKey() const {
    // The pointer refers to a layer's own vector, so the reference stays valid only while that
    // layer lives in the stack.
    return cacheAreasKey ? *cacheAreasKey : kNoKeys;
}

std::vector<MapInfo::Cell> MapInfo::getCacheRects() const {
    // A window of zero or negative size is clamped to 0, so only the cached keys are listed.
    const int rows = std::max(getMapBufferRows(), 0), cols = std::max(getMapBufferCols(), 0);
    const std::vector<int32_t>& keys = getCacheAreasKey();
    std::vector<Cell> cells;
    cells.reserve(static_cast<size_t>(rows) * cols + keys.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            cells.push_back({static_cast<int16_t>(curBufferStartRow + i), static_cast<int16_t>(curBufferStartCol + j)});
    for (int32_t key : keys)
        cells.push_back({static_cast<int16_t>(key >> 16), static_cast<int16_t>(key & 0xFFFF)});
    return cells;
}

// Only the first actor layer is used; later ones are never reached by the forwarding methods
// below.
ActLayer* MapInfo::actLayer() const {
    for (const auto& layer : layers)
        if (layer->layerType == mapformat::kActors) return static_cast<ActLayer*>(layer.get());
    return nullptr;
}

void MapInfo::drawActLayer(Graphics* g, int offX, int offY, int w, int h) {
    // Both a missing actor layer and a null target skip the draw.
    if (ActLayer* act = actLayer(); act && g) act->draw(g, offX, offY, w, h, false);
}
void MapInfo::runActLayer() {
    if (ActLayer* act = actLayer()) act->run();
}
void MapInfo::addToLayer(int level, std::shared_ptr<Sprite> sprite, int flip) {
    if (ActLayer* act = actLayer()) act->addToLayer(level, std::move(sprite), flip);
}
void MapInfo::setLevelShowInfo(int level, bool isDraw) {
    if (ActLayer* act = actLayer()) act->setLevelShowInfo(level, isDraw);
}
void MapInfo::setBaseActLevel(int level) {
    if (ActLayer* act = actLayer()) act->setBaseActLevel(level);
}
void MapInfo::resetLayer() {
    if (ActLayer* act = actLayer()) act->resetLayer();
}

int MapInfo::getMapCacheMaxSize() {
    return mapCacheMaxSize;
}
// Stored as int16, so 40000 becomes -25536, which by the class rule keeps no area.
void MapInfo::setMapCacheMaxSize(int size) {
    mapCacheMaxSize = static_cast<int16_t>(size);
}
int MapInfo::getMapBufferW() {
    return mapBufferW;
}
int MapInfo::getMapBufferH() {
    return mapBufferH;
}
int MapInfo::getMapBufferRows() {
    return mapBufferRows;
}
int MapInfo::getMapBufferCols() {
    return mapBufferCols;
}
void MapInfo::setMapBufferRows(int rows) {
    mapBufferRows = static_cast<int16_t>(rows);
}
void MapInfo::setMapBufferCols(int cols) {
    mapBufferCols = static_cast<int16_t>(cols);
}
// Restores the initial values of the atomics: a cache limit of 20 and a zero window.
void MapInfo::resetStatics() {
    mapCacheMaxSize = 20;
    mapBufferW = 0;
    mapBufferH = 0;
    mapBufferRows = 0;
    mapBufferCols = 0;
}
