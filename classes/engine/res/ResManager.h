// ResManager: the process-wide table of loaded resources by id, and the resource loader
// thread. Everything in the engine asks for resources through getRes(id, wait): waiting
// until the resource is there (read from the bundle, or fetched through the current
// resource channel), or queueing it for the loader and finding it on a later frame. The
// loader also fetches queued data files and loads the areas of a streamed map.
//
// Threads: the main thread and the loader thread both load and file resources. The
// table, the pending ids, the data requests with their store, the map hand-off and the
// channel slot each have a lock of their own, held only for one lookup, insertion or
// removal, never while a file is read, a body parsed, a channel called or a thread
// sleeps. Pictures are decoded on the main thread only (Png).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/Clock.h"

class BufferMapTarget;
class Png;
class Res;
class ResChannel;
class SpriteInfo;

class ResManager {
  public:
    static constexpr int kInitialSlots = 8000;
    static constexpr int kGrowthMargin = 500;  // a table too small for an id grows to id + 500
    static constexpr int kMaxResId = 32767;    // ids are signed 16-bit
    static constexpr int32_t kInitialBudget = 1048576000;
    static constexpr int64_t kMainWaitMillis = 60001;
    static constexpr int64_t kChannelWaitMillis = 25001;
    static constexpr int64_t kDataRetryMillis = 60000;
    static constexpr int64_t kPollMillis = 50;

    // Drops the current channel without closing it, sets the running flag and starts the
    // loader thread unless it runs already.
    static void initManager();
    // Closes and drops the current channel, then keeps the new one.
    static void addResChannel(std::shared_ptr<ResChannel> channel);
    static std::shared_ptr<ResChannel> currentChannel();
    static void setResBufSize(int32_t size);
    static int32_t resBufSize();
    static void setRmsResChannelMaxSize(int32_t) {}
    // The loader empties its pending ids and data requests at its next pass.
    static void closeLoadingList();

    // The table's entry, without loading; none for an id outside the table.
    static std::shared_ptr<Res> getRes(int id);
    // The entry point for every use of a resource: waiting (bundle first, then the
    // queue and the loader, at most 60 s) or not (none now, queued for the loader).
    // Ids are signed 16-bit: one below 0 or above 32767 gives none and is not queued.
    static std::shared_ptr<Res> getRes(int id, bool isWaitForReady);
    static std::shared_ptr<Png> getPng(int id, bool isWaitForReady);
    static std::shared_ptr<SpriteInfo> getSpriteInfo(int id, bool isWaitForReady);
    static std::shared_ptr<Res> getMapInfo(int id, bool isWaitForReady);
    // One attempt: the table, the bundle's file, then (unless isLocalRead) the channel.
    static std::shared_ptr<Res> readRes(int id, bool isWaitForReady, bool isLocalRead);

    // Files the resource under the id (growing the table when needed), replacing what
    // was there. Nothing for a negative id or no resource.
    static void addResToBuf(int id, std::shared_ptr<Res> res);
    static void clearRes(int id);
    // Drops the decoded pictures of the image resource in the slot (main thread).
    static void clearImg(int id);
    static void clearAllImg(bool flag);
    static void clearAllBuffer(bool flag);

    // A data file from the resource server: collected from the store when the loader
    // fetched it; with wait fetched now through the channel; without, queued once.
    // A missing (null) string gives none.
    static platform::BytesPtr getData(const std::optional<std::string>& server,
                                      const std::optional<std::string>& path,
                                      const std::optional<std::string>& name, bool isWaitForReady);
    // The store's entry for the file name, left in the store.
    static platform::BytesPtr getData(const std::string& name);

    // A streamed map and the bytes of its areas, together, for the loader: queued in
    // order (nothing handed over is replaced), the map kept alive while queued.
    static void handOverBufferMap(std::shared_ptr<BufferMapTarget> map, platform::BytesPtr data);
    static size_t bufferMapsWaiting();

    // On iPad two ids come from the bundle folder "ipadData" (set from the device profile).
    static void setIsIpad(bool ipad);

    // Stepped (a headless run): the loader works only when the main thread hands it a step,
    // at the start of each frame and in each pause of a wait, and the main thread waits until
    // the step is done; so the same run gives the same frames whatever the machine's load.
    static void setStepped(bool stepped);
    // Stepped: lets the loader do the work that is due and waits until it has. Otherwise, on
    // the loader thread or with nothing due, nothing.
    static void step();

    // Stops the loader thread (waking it from any pause) and waits for it (process exit and
    // tests).
    static void shutdown();
    // Back to a fresh process's state: loader stopped, table, lists, store, hand-off,
    // channel, budget and flags reset (tests).
    static void reset();

    // How the manager pauses a thread; tests under a virtual clock install one that
    // moves the clock. Null restores the default: a wait under a virtual clock moves that
    // clock, else pauses in real time.
    using Sleeper = std::function<void(platform::Duration)>;
    static void setSleeper(Sleeper sleeper);

    // One pass of the loader loop (the loader thread runs these while running); true when
    // it did work. Tests call it directly to step the loader.
    static bool loaderPass();

    static bool isLoaderThread();
    static bool isRunning();
    static bool isClosing();
    static size_t tableSize();
    static std::vector<int16_t> pendingIds();
    static std::vector<std::string> dataRequestNames();

  private:
    static std::shared_ptr<Res> takeFromChannel(const std::shared_ptr<ResChannel>& channel, int id);
    static std::shared_ptr<Res> loadLocal(int id);
    static void enqueue(int id);
    static bool sleepWithSleeper(int64_t millis);
    // A pause inside a wait for a resource.
    static void sleep(int64_t millis);
    // The loader's pause between items and when idle.
    static void pace(int64_t millis);
    static void loaderLoop();
};
