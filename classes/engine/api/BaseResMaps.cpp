/*
 * Keeps the scripts' maps in one table keyed by name, each map held by shared ownership so that
 * getMap can hand one to engine code. newMap builds a map over a map resource; newBufferMap and
 * resetBufferMap build a buffer map from a first block of bytes. Every other script call looks up
 * the name through mapNamed and forwards to the Map or its mapInfo, answering 0, -1 or null when
 * the name is not held. runMap, getBufferReqDatas and recieveBufferMapData carry a buffer map's
 * area requests out to the script and its blocks back in. setBufferMapBaseInfo and
 * setBufferMapWapBaseInfo set static values on MapInfo and WapLayer, so they apply to every map
 * rather than to one name.
 */
#include "classes/engine/api/BaseResMaps.h"

#include <string>
#include <unordered_map>

#include "classes/engine/api/BaseRes.h"
#include "classes/engine/res/Map.h"
#include "classes/engine/res/MapInfo.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/res/WapLayer.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/ScriptString.h"

namespace {

// A function-local static, built on first use, so no call depends on the order in which static
// objects are initialised.
std::unordered_map<std::u16string, std::shared_ptr<Map>>& maps() {
    static std::unordered_map<std::u16string, std::shared_ptr<Map>> table;
    return table;
}

// Gives a pointer that does not own the map. It stays valid only while the table entry, or a
// shared pointer handed out by getMap, keeps the map alive, so callers use it at once and do not
// store it.
Map* mapNamed(const ScriptString* name) {
    if (!name) return nullptr;
    auto found = maps().find(name->text());
    return found == maps().end() ? nullptr : found->second.get();
}

// A buffer map from its first block (a copy of the script's bytes).
std::shared_ptr<Map> makeBufferMap(int32_t offX, int32_t offY, NSBaseArray* data) {
    // A null array or an array with no data gives the map an empty block instead of skipping
    // initCacheMap.
    auto map = std::make_shared<Map>();
    platform::BytesPtr bytes = data ? data->getData() : nullptr;
    map->initCacheMap(offX, offY, bytes ? *bytes : platform::Bytes{});
    return map;
}

// Builds short[n][2]. Each row of the outer array is replaced by a fresh two-element pair, so
// cells {(3,4),(-1,-1)} come out as [[3,4],[-1,-1]]. An empty vector gives a zero-length array
// rather than null.
Ref<NSBaseArray> cellArray(const std::vector<Map::Cell>& cells) {
    Ref<NSBaseArray> out = NSBaseArray::initWithInfo(NSBaseArray::Short, static_cast<int32_t>(cells.size()), 2);
    for (size_t i = 0; i < cells.size(); ++i) {
        Ref<NSBaseArray> pair = NSBaseArray::initWithInfo(NSBaseArray::Short, 2);
        pair->setValue(0, cells[i][0]);
        pair->setValue(1, cells[i][1]);
        out->setArrayValue(static_cast<int32_t>(i), pair.get());
    }
    return out;
}

}  // namespace

// A taken name leaves the existing map and its offsets untouched, and the new resource is never
// loaded.
void BaseResMaps::newMap(ScriptString* name, int32_t mapId, int32_t offX, int32_t offY) {
    if (!name || maps().count(name->text())) return;
    auto map = Map::mapWithInfo(std::dynamic_pointer_cast<MapInfo>(ResManager::getMapInfo(mapId, true)));
    map->mapOffX = offX;
    map->mapOffY = offY;
    maps()[name->text()] = std::move(map);
}

// Only the map held under the name is affected; an unknown name does nothing.
void BaseResMaps::resetBufferImage(ScriptString* name) {
    if (Map* map = mapNamed(name)) map->resetBuf();
}

// The result is inverted from what the name suggests: true means nothing was built, because the
// name is null or already taken; false means a new buffer map now holds the name.
bool BaseResMaps::newBufferMap(ScriptString* name, int32_t offX, int32_t offY, NSBaseArray* data) {
    if (!name || maps().count(name->text())) return true;
    maps()[name->text()] = makeBufferMap(offX, offY, data);
    return false;
}

// Replaces without a taken-name check. The old map is dropped from the table without destroy(),
// unlike clearMap with destroy set, so any getMap holder keeps it alive.
void BaseResMaps::resetBufferMap(ScriptString* name, int32_t offX, int32_t offY, NSBaseArray* data) {
    if (!name) return;
    maps()[name->text()] = makeBufferMap(offX, offY, data);
}

// Blocks go only to cache maps. A whole map, a null array or an array with no data is ignored.
void BaseResMaps::recieveBufferMapData(ScriptString* name, NSBaseArray* data) {
    Map* map = mapNamed(name);
    if (!map || !map->isCache() || !data) return;
    if (platform::BytesPtr bytes = data->getData()) map->recieveDatas(*bytes);
}

int32_t BaseResMaps::runMap(ScriptString* name, int32_t dirFlags, int32_t moveX, int32_t moveY) {
    Map* map = mapNamed(name);
    // Answers -1 for a name not held; otherwise the result is whatever Map::run returns.
    return map ? map->run(dirFlags, moveX, moveY) : -1;
}

Ref<NSBaseArray> BaseResMaps::getBufferReqDatas(ScriptString* name) {
    Map* map = mapNamed(name);
    if (!map) return nullptr;
    auto areas = map->getReqArea();
    // Null when the name is not held or when the map reports no areas to request.
    return areas ? cellArray(*areas) : nullptr;
}

int32_t BaseResMaps::getBufferMapStartRow(ScriptString* name) {
    Map* map = mapNamed(name);
    // 0 when the name is not held or the map has no mapInfo, the same as a real start row of 0.
    return map && map->mapInfo ? map->mapInfo->curBufferStartRow : 0;
}
int32_t BaseResMaps::getBufferMapStartCol(ScriptString* name) {
    Map* map = mapNamed(name);
    return map && map->mapInfo ? map->mapInfo->curBufferStartCol : 0;
}
int32_t BaseResMaps::getBufferMapRectW(ScriptString* name) {
    // The width is process-wide, so every held name gives the same value; the name is checked only
    // for presence.
    return mapNamed(name) ? MapInfo::getMapBufferW() : 0;
}
int32_t BaseResMaps::getBufferMapRectH(ScriptString* name) {
    return mapNamed(name) ? MapInfo::getMapBufferH() : 0;
}

Ref<NSBaseArray> BaseResMaps::getBufferMapCacheRects(ScriptString* name) {
    Map* map = mapNamed(name);
    if (!map) return nullptr;
    // A map without mapInfo still gives an array, of zero length, so null means only that the name
    // is not held.
    return cellArray(map->mapInfo ? map->mapInfo->getCacheRects() : std::vector<Map::Cell>{});
}

// These are static on MapInfo, so they change the window geometry and cache size of every map,
// including maps already built.
void BaseResMaps::setBufferMapBaseInfo(int32_t rows, int32_t cols, int32_t cacheSize) {
    MapInfo::setMapCacheMaxSize(cacheSize);
    MapInfo::setMapBufferRows(rows);
    MapInfo::setMapBufferCols(cols);
}

// Each id is cut to 16 bits, so 70000 becomes 4464. A null array gives an empty list, which still
// replaces the previous one.
void BaseResMaps::setBufferMapWapBaseInfo(NSBaseArray* pathLineIds) {
    std::vector<int16_t> ids;
    if (pathLineIds)
        for (int32_t i = 0; i < pathLineIds->getLength(); ++i)
            ids.push_back(static_cast<int16_t>(pathLineIds->getIntegerValue(i)));
    WapLayer::setCachePathLineResIds(std::move(ids));
}

void BaseResMaps::resetLayer(ScriptString* name) {
    if (Map* map = mapNamed(name); map && map->mapInfo) map->mapInfo->resetLayer();
}
void BaseResMaps::setBaseActLevel(ScriptString* name, int32_t level) {
    if (Map* map = mapNamed(name); map && map->mapInfo) map->mapInfo->setBaseActLevel(level);
}
void BaseResMaps::runActLayer(ScriptString* name) {
    if (Map* map = mapNamed(name); map && map->mapInfo) map->mapInfo->runActLayer();
}

void BaseResMaps::addToLayer(ScriptString* name, int32_t level, ScriptString* spriteName, int32_t flip) {
    Map* map = mapNamed(name);
    if (!map || !map->mapInfo || !spriteName) return;
    // An unknown sprite name adds nothing. The sprite object itself joins the layer, so later
    // changes made to it through BaseRes show in the layer.
    if (auto sprite = BaseRes::getSprite(spriteName->view())) map->mapInfo->addToLayer(level, std::move(sprite), flip);
}

void BaseResMaps::drawActLayer(ScriptString* name, int32_t width, int32_t height) {
    // Draws at the map's current offsets, so setMapOffX and setMapOffY move the actor layer
    // together with the map.
    if (Map* map = mapNamed(name); map && map->mapInfo)
        map->mapInfo->drawActLayer(BaseRes::getGraphics().get(), map->mapOffX, map->mapOffY, width, height);
}

void BaseResMaps::setLevelShowInfo(ScriptString* name, int32_t level, bool shown) {
    if (Map* map = mapNamed(name); map && map->mapInfo) map->mapInfo->setLevelShowInfo(level, shown);
}

void BaseResMaps::drawMap(ScriptString* name) {
    // Paints into whatever graphics target BaseRes holds at the time of the call.
    if (Map* map = mapNamed(name)) map->paint(BaseRes::getGraphics().get());
}

int32_t BaseResMaps::getMapW(ScriptString* name) {
    Map* map = mapNamed(name);
    return map ? map->getWidth() : 0;
}
int32_t BaseResMaps::getMapH(ScriptString* name) {
    Map* map = mapNamed(name);
    return map ? map->getHeight() : 0;
}
int32_t BaseResMaps::getMapOffX(ScriptString* name) {
    Map* map = mapNamed(name);
    return map ? map->mapOffX : 0;
}
int32_t BaseResMaps::getMapOffY(ScriptString* name) {
    Map* map = mapNamed(name);
    return map ? map->mapOffY : 0;
}
void BaseResMaps::setMapOffX(ScriptString* name, int32_t offX) {
    if (Map* map = mapNamed(name)) map->mapOffX = offX;
}
void BaseResMaps::setMapOffY(ScriptString* name, int32_t offY) {
    if (Map* map = mapNamed(name)) map->mapOffY = offY;
}

// With destroy set, the map's resources are released before the entry goes. Without it the map is
// only forgotten, and a holder from getMap keeps it intact.
void BaseResMaps::clearMap(ScriptString* name, bool destroy) {
    if (!name) return;
    auto found = maps().find(name->text());
    if (found == maps().end()) return;
    if (destroy) found->second->destroy();
    maps().erase(found);
}

// Copies the view into a std::u16string because the table's find takes the key type. The result
// shares ownership, so the map outlives a later clearMap or reset.
std::shared_ptr<Map> BaseResMaps::getMap(std::u16string_view name) {
    auto found = maps().find(std::u16string(name));
    return found == maps().end() ? nullptr : found->second;
}

// Empties the table without calling destroy() on any map.
void BaseResMaps::reset() {
    maps().clear();
}
