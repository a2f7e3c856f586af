// Map: the view the script names and drives: an offset into a MapInfo, painted to the
// screen and scrolled. A whole map views a map resource; a buffer map is streamed: it
// decides which row or column of areas is needed next as the view scrolls, keeps the
// view inside the loaded areas, and moves its window of areas once they are there.
//
// Threads: blocks the script delivers are copied and handed to the resource loader,
// which decodes them (loadRectArea) into the map's inbox; the main thread commits them
// at the start of the next run and only then raises the ready flag. Everything else is
// main thread only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "classes/engine/res/BufferMapTarget.h"
#include "classes/engine/res/MapFormat.h"

class Graphics;
class MapInfo;

class Map : public BufferMapTarget, public std::enable_shared_from_this<Map> {
  public:
    using Cell = std::array<int16_t, 2>;

    // How far inside the loaded window the view stays, in pixels.
    static constexpr int kWindowMargin = 96;
    static constexpr int64_t kRequestExpiryMillis = 60000;

    // A whole map over the map resource (none: it paints nothing and has size 0).
    static std::shared_ptr<Map> mapWithInfo(std::shared_ptr<MapInfo> info);
    // A buffer map from its first block, read now; false when the block was refused.
    bool initCacheMap(int offX, int mapOffy, const platform::Bytes& recieveDatas);

    int getWidth() const { return mapWidth; }
    int getHeight() const { return mapHeight; }
    void paint(Graphics* g);
    // Scrolls by the direction flags (1 left, 2 right, 4 up, 8 down) and manages area
    // requests; 0 nothing, 1 the window moved, 2 the view was held at the loaded edge, 3 both.
    int run(int dirFlags, int moveX, int moveY);
    // The areas to fetch, offered in the frame of the request only; handed over once.
    std::optional<std::vector<Cell>> getReqArea() { return std::exchange(reqArea, std::nullopt); }
    // Keeps a copy of a delivered block until the next run hands it to the loader.
    void recieveDatas(const platform::Bytes& data);
    bool isCache() const { return isCache_; }
    void setIsInvokeReqDatas(bool ready) { isInvokeReqDatas = ready; }
    bool getIsInvokeReqDatas() const { return isInvokeReqDatas; }
    void resetBuf() {}
    // Releases the map's MapInfo; a whole map also takes its map resource out of the
    // resource table, so that the next map of that id starts from fresh layers. Runs when
    // the script asks (clearMap with its flag) and whenever the map itself is released.
    void destroy();
    ~Map() override;

    // Loader side: decodes a block into the inbox (any thread).
    void loadRectArea(const platform::BytesPtr& data) override;
    // Main thread: commits the decoded blocks waiting in the inbox; true when any was.
    bool commitDecoded();

    std::shared_ptr<MapInfo> mapInfo;
    int32_t mapOffX = 0, mapOffY = 0;
    int32_t mapWidth = 0, mapHeight = 0;
    int32_t reqDir = -1, reqSize = -1;
    int64_t reqTime = 0;

  private:
    std::pair<int, int> centreArea() const;
    void finishRequest();
    bool request();
    void clearRequest();

    bool isCache_ = false;
    std::optional<std::vector<Cell>> reqArea;
    std::vector<platform::BytesPtr> delivered;
    std::atomic<bool> isInvokeReqDatas{false};
    bool isEndFlushCacheMapInfo = false;

    std::mutex inboxMutex;
    std::deque<mapformat::MapBlock> inbox;
};
