// BaseResMaps: the map rows of the script API class BaseRes: the table of maps by name
// (whole maps over map resources, and buffer maps whose areas the script fetches and
// delivers), the process-wide window geometry, and the actor layer of a map. Maps draw
// into BaseRes's current target.
//
// A name the table does not hold makes a call do nothing and answer its "not held"
// value (a null name is never held). Delivered byte arrays are copied. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "classes/engine/vm/ScriptObject.h"

class Map;
class NSBaseArray;
class ScriptString;

class BaseResMaps {
  public:
    // When the name is free: a view of the map resource (waiting for it) at the offsets.
    static void newMap(ScriptString* name, int32_t mapId, int32_t offX, int32_t offY);
    static void resetBufferImage(ScriptString* name);
    // True when the name is taken; else a buffer map from its first block, and false.
    static bool newBufferMap(ScriptString* name, int32_t offX, int32_t offY, NSBaseArray* data);
    // As newBufferMap, replacing a map held under the name.
    static void resetBufferMap(ScriptString* name, int32_t offX, int32_t offY, NSBaseArray* data);
    // A block for a buffer map; ignored for a whole map.
    static void recieveBufferMapData(ScriptString* name, NSBaseArray* data);
    // Scrolls and manages area requests; -1 for a name not held.
    static int32_t runMap(ScriptString* name, int32_t dirFlags, int32_t moveX, int32_t moveY);
    // The areas to fetch as short[n][2] (row, column; -1, -1 for one already cached), or null.
    static Ref<NSBaseArray> getBufferReqDatas(ScriptString* name);
    static int32_t getBufferMapStartRow(ScriptString* name);
    static int32_t getBufferMapStartCol(ScriptString* name);
    static int32_t getBufferMapRectW(ScriptString* name);
    static int32_t getBufferMapRectH(ScriptString* name);
    // The window's areas then the cached ones, as short[n][2]; null for a name not held.
    static Ref<NSBaseArray> getBufferMapCacheRects(ScriptString* name);
    static void setBufferMapBaseInfo(int32_t rows, int32_t cols, int32_t cacheSize);
    static void setBufferMapWapBaseInfo(NSBaseArray* pathLineIds);
    static void resetLayer(ScriptString* name);
    static void setBaseActLevel(ScriptString* name, int32_t level);
    static void runActLayer(ScriptString* name);
    // The sprite held by BaseRes under spriteName joins the level (the same object).
    static void addToLayer(ScriptString* name, int32_t level, ScriptString* spriteName, int32_t flip);
    static void drawActLayer(ScriptString* name, int32_t width, int32_t height);
    static void setLevelShowInfo(ScriptString* name, int32_t level, bool shown);
    static void drawMap(ScriptString* name);
    static int32_t getMapW(ScriptString* name);
    static int32_t getMapH(ScriptString* name);
    static int32_t getMapOffX(ScriptString* name);
    static int32_t getMapOffY(ScriptString* name);
    static void setMapOffX(ScriptString* name, int32_t offX);
    static void setMapOffY(ScriptString* name, int32_t offY);
    static void clearMap(ScriptString* name, bool destroy);

    // --- Engine side.
    static std::shared_ptr<Map> getMap(std::u16string_view name);
    // Forgets every map (a fresh engine, for tests).
    static void reset();
};
