/*
 * Implements both kinds of Map. mapWithInfo wraps a loaded MapInfo, and initCacheMap builds a
 * streamed map from its first block and places its window of areas. Each run commits the blocks
 * decoded into the inbox and hands newly delivered blocks to ResManager for decoding. It then
 * finishes a pending request once its data has been committed, scrolls with clamping, and may
 * issue a new request for the row or column the view centre has moved toward. A reqDir of -1 means
 * no request is outstanding. request sets reqDir and reqSize and then either offers reqArea or,
 * when every area is cached, finishes at once.
 */
#include "classes/engine/res/Map.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/MapInfo.h"
#include "classes/engine/res/ResManager.h"
#include "platform/foundation/Console.h"

std::shared_ptr<Map> Map::mapWithInfo(std::shared_ptr<MapInfo> info) {
    auto map = std::make_shared<Map>();
    map->mapInfo = std::move(info);
    if (map->mapInfo) {
        map->mapWidth = map->mapInfo->width;
        map->mapHeight = map->mapInfo->height;
    }
    return map;
}

bool Map::initCacheMap(int offX, int mapOffy, const platform::Bytes& data) {
    isCache_ = true;
    mapInfo = std::make_shared<MapInfo>();
    mapOffX = offX;
    mapOffY = mapOffy;
    OvDataInputStream in(std::make_shared<const platform::Bytes>(data));
    // The first block is read here, on the calling thread, straight into MapInfo. Later blocks go
    // through the loader and the inbox.
    const bool read = mapInfo->loadRectArea(in);
    isInvokeReqDatas = true;
    mapWidth = mapInfo->width;
    mapHeight = mapInfo->height;

    // Without a start position from the block, the window starts at area (0, 0).
    const MapInfo::Cell first = mapInfo->getloadStartRectPos().value_or(MapInfo::Cell{0, 0});
    const int areaRows = OrvelAPI::divEnter(mapHeight, MapInfo::getMapBufferH());
    const int areaCols = OrvelAPI::divEnter(mapWidth, MapInfo::getMapBufferW());
    // Moves the window back so it fits inside the map. With 10 areas, a window of 4 and a first
    // area of 8, the start becomes 6. When the map has fewer areas than the window, the start is
    // 0.
    auto start = [](int firstArea, int areas, int window) {
        int at = std::max(firstArea, 0);
        if (areas - at < window) at = areas - window;
        return std::max(at, 0);
    };
    mapInfo->flushMapInfo(start(first[0], areaRows, MapInfo::getMapBufferRows()),
                          start(first[1], areaCols, MapInfo::getMapBufferCols()));
    clearRequest();
    isEndFlushCacheMapInfo = true;
    return read;
}

void Map::paint(Graphics* g) {
    if (mapInfo) mapInfo->paint(g, 0, 0, mapOffX, mapOffY, SysDef::getScreenW(), SysDef::getScreenH());
}

void Map::recieveDatas(const platform::Bytes& data) {
    // A copy is kept, and it reaches the loader only at the next run, from the main thread.
    delivered.push_back(std::make_shared<platform::Bytes>(data));
}

void Map::loadRectArea(const platform::BytesPtr& data) {
    if (!data) return;
    OvDataInputStream in(data);
    std::string why;
    // Decoding runs on the loader's thread and touches no MapInfo state. A refused block is only
    // logged.
    std::optional<mapformat::MapBlock> block = mapformat::decodeMapBlock(in, why);
    if (!block) {
        platform::Console::logf("map block refused: %s", why.c_str());
        return;
    }
    std::lock_guard lock(inboxMutex);
    inbox.push_back(std::move(*block));
}

bool Map::commitDecoded() {
    std::deque<mapformat::MapBlock> blocks;
    {
        std::lock_guard lock(inboxMutex);
        // The swap keeps the lock short. Blocks that arrive during the commit wait for the next
        // run.
        blocks.swap(inbox);
    }
    bool committed = false;
    for (const mapformat::MapBlock& block : blocks)
        committed = mapInfo->commitBlock(block) || committed;
    // The ready flag is raised only after the data is in MapInfo, so run finishes a request only
    // once its areas are there.
    if (committed) isInvokeReqDatas = true;
    return committed;
}

void Map::destroy() {
    // A buffer map made its own MapInfo in initCacheMap, so it has no map resource to clear.
    if (mapInfo && !isCache_) ResManager::clearRes(mapInfo->resId);
    mapInfo.reset();
}

Map::~Map() {
    destroy();
}

void Map::clearRequest() {
    reqDir = -1;
    reqSize = -1;
    isInvokeReqDatas = false;
}

std::pair<int, int> Map::centreArea() const {
    const int areaW = MapInfo::getMapBufferW(), areaH = MapInfo::getMapBufferH();
    // Returns (row, col) of the area under the screen centre. For example, mapOffX 500, screen
    // width 320 and areaW 160 give column (500 + 160) / 160 = 4.
    return {(mapOffY + SysDef::getScreenH() / 2) / areaH, (mapOffX + SysDef::getScreenW() / 2) / areaW};
}

void Map::finishRequest() {
    const auto [row, col] = centreArea();
    mapInfo->flushMapInfo(row, col, reqDir, reqSize);
    clearRequest();
    isEndFlushCacheMapInfo = true;
}

// Picks the direction 0 left, 1 right, 2 up or 3 down along the axis where the centre area is
// farther from the window's middle. For example, with a 3×3 window starting at (2, 2), the middle
// is (3, 3). A centre of (3, 5) gives direction 1, and when 5 < areaCols the request is for areas
// (2, 5), (3, 5) and (4, 5).
bool Map::request() {
    const int rows = MapInfo::getMapBufferRows(), cols = MapInfo::getMapBufferCols();
    const int startRow = mapInfo->curBufferStartRow, startCol = mapInfo->curBufferStartCol;
    const int areaRows = OrvelAPI::divEnter(mapHeight, MapInfo::getMapBufferH());
    const int areaCols = OrvelAPI::divEnter(mapWidth, MapInfo::getMapBufferW());
    const auto [row, col] = centreArea();
    const int windowRow = startRow + rows / 2, windowCol = startCol + cols / 2;
    int dir = 0;
    // Ties go to the horizontal axis.
    if (std::abs(col - windowCol) < std::abs(row - windowRow))
        dir = row > windowRow ? 3 : 2;
    else
        dir = col > windowCol ? 1 : 0;
    isInvokeReqDatas = false;

    std::vector<Cell> areas;
    auto add = [&](int r, int c) { areas.push_back({static_cast<int16_t>(r), static_cast<int16_t>(c)}); };
    switch (dir) {
        case 0:
            // No request is made when the window already touches that map edge or the centre has
            // not passed the middle on that side.
            if (!(startCol > 0 && col < windowCol)) return false;
            for (int i = 0; i < rows; ++i)
                add(startRow + i, startCol - 1);
            break;
        case 1:
            if (!(startCol + cols < areaCols && col > windowCol)) return false;
            for (int i = 0; i < rows; ++i)
                add(startRow + i, startCol + cols);
            break;
        case 2:
            if (!(startRow > 0 && row < windowRow)) return false;
            for (int i = 0; i < cols; ++i)
                add(startRow - 1, startCol + i);
            break;
        default:
            if (!(startRow + rows < areaRows && row > windowRow)) return false;
            for (int i = 0; i < cols; ++i)
                add(startRow + rows, startCol + i);
            break;
    }
    reqDir = dir;
    reqSize = 1;
    const std::vector<int32_t>& cached = mapInfo->getCacheAreasKey();
    bool anyToFetch = false;
    for (Cell& area : areas) {
        // Cached areas become {-1, -1}, so the list keeps its length and order while marking which
        // entries need no fetch.
        if (std::find(cached.begin(), cached.end(), mapformat::areaKey(area[0], area[1])) != cached.end())
            area = {-1, -1};
        else
            anyToFetch = true;
    }
    if (!anyToFetch) {
        isInvokeReqDatas = true;
        // Every area is already cached, so the window moves now without waiting for the script.
        finishRequest();
    } else {
        reqArea = std::move(areas);
    }
    return true;
}

int Map::run(int dirFlags, int moveX, int moveY) {
    if (isCache_ && mapInfo) commitDecoded();
    for (platform::BytesPtr& block : delivered)
        ResManager::handOverBufferMap(shared_from_this(), std::move(block));
    delivered.clear();
    // A request's areas are offered only until the next run.
    reqArea.reset();

    // Positive area sizes are required because centreArea divides by them.
    const bool streamed = isCache_ && mapInfo && MapInfo::getMapBufferW() > 0 && MapInfo::getMapBufferH() > 0;
    if (streamed && isInvokeReqDatas && reqDir != -1) finishRequest();

    const int screenW = SysDef::getScreenW(), screenH = SysDef::getScreenH();
    const int startRow = mapInfo ? mapInfo->curBufferStartRow : 0, startCol = mapInfo ? mapInfo->curBufferStartCol : 0;
    const int rows = MapInfo::getMapBufferRows(), cols = MapInfo::getMapBufferCols();
    const int areaW = MapInfo::getMapBufferW(), areaH = MapInfo::getMapBufferH();
    int result = 0;
    // The map edge first, then (buffer maps) the loaded window, whatever the step.
    auto back = [&](int32_t& off, int step, int start, int area) {
        off -= step;
        if (off < 0) off = 0;
        // When the window starts at the first row or column, only the map edge limits the view.
        // For example, with start 2, area 160 and margin 96 the limit is 416, so an offset of 400
        // becomes 416 and result is 2.
        if (streamed && start != 0) {
            const int limit = start * area + kWindowMargin;
            if (off < limit) {
                off = limit;
                result = 2;
            }
        }
    };
    auto forward = [&](int32_t& off, int step, int start, int count, int area, int size, int screen) {
        off += step;
        if (off + screen > size) off = size - screen;
        if (streamed) {
            // For example, with startCol 2, 3 columns, areaW 160 and margin 96 the limit is 384,
            // so with a 320-pixel screen the offset stops at 64.
            const int limit = (start + count) * area - kWindowMargin;
            if (off + screen > limit) {
                off = limit - screen;
                result = 2;
            }
        }
    };
    if (dirFlags & 1) back(mapOffX, moveX, startCol, areaW);
    if (dirFlags & 2) forward(mapOffX, moveX, startCol, cols, areaW, mapWidth, screenW);
    if (dirFlags & 4) back(mapOffY, moveY, startRow, areaH);
    if (dirFlags & 8) forward(mapOffY, moveY, startRow, rows, areaH, mapHeight, screenH);

    const int64_t now = OrvelAPI::getCurTime();
    // A new request is made only when none is outstanding.
    const bool made = streamed && reqDir == -1 && request();
    if (made) {
        reqTime = now;
    } else if (now - reqTime > kRequestExpiryMillis) {
        if (reqDir != -1) clearRequest();
        reqTime = now;
    }

    if (isEndFlushCacheMapInfo) {
        isEndFlushCacheMapInfo = false;
        // Adding 1 to a hold's 2 gives 3 when both happened in the same run.
        ++result;
    }
    return result;
}
