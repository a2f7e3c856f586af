#include "classes/engine/res/ResManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/BufferMapTarget.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/Res.h"
#include "classes/engine/res/ResChannel.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/foundation/Console.h"

using platform::Console;

namespace {

struct DataRequest {
    std::string server;
    std::string path;
    std::string name;
    int64_t lastTry = 0;  // wall milliseconds of the last attempt, 0 before the first
};

struct State {
    std::mutex tableMutex;
    std::vector<std::shared_ptr<Res>> table = std::vector<std::shared_ptr<Res>>(ResManager::kInitialSlots);

    std::mutex pendingMutex;
    std::vector<int16_t> pending;

    std::mutex dataMutex;
    std::vector<DataRequest> requests;
    std::unordered_map<std::string, platform::BytesPtr> store;

    std::mutex handoffMutex;
    std::deque<std::pair<std::shared_ptr<BufferMapTarget>, platform::BytesPtr>> bufferMaps;

    std::mutex channelMutex;
    std::shared_ptr<ResChannel> channel;

    std::atomic<bool> running{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> stopping{false};  // shutdown asked the loader to end its pass early
    std::atomic<int32_t> budget{ResManager::kInitialBudget};
    std::atomic<bool> ipad{false};

    std::mutex threadMutex;
    std::thread loader;
    std::atomic<std::thread::id> loaderId{};

    std::mutex sleeperMutex;
    ResManager::Sleeper sleeper;
};

// Made once and never destroyed: the loader thread may outlive static destruction.
State& state() {
    static State* s = new State;
    return *s;
}

int64_t monotonicMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::current().now()).count();
}

bool validId(int id) {
    return id >= 0 && id <= ResManager::kMaxResId;
}

// Ids whose bodies this thread is reading. A body that asks for one of them (a source
// or part that leads back to the resource being read) would recurse without end.
thread_local std::vector<int> idsBeingRead;

class ReadingScope {
  public:
    explicit ReadingScope(int id) { idsBeingRead.push_back(id); }
    ~ReadingScope() { idsBeingRead.pop_back(); }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
};

bool beingRead(int id) {
    return std::find(idsBeingRead.begin(), idsBeingRead.end(), id) != idsBeingRead.end();
}

}  // namespace

void ResManager::initManager() {
    State& s = state();
    {
        std::lock_guard lock(s.channelMutex);
        s.channel.reset();
    }
    s.running = true;
    s.stopping = false;
    std::lock_guard lock(s.threadMutex);
    if (!s.loader.joinable()) {
        s.loader = std::thread(loaderLoop);
        s.loaderId = s.loader.get_id();
    }
}

void ResManager::addResChannel(std::shared_ptr<ResChannel> channel) {
    std::shared_ptr<ResChannel> previous;
    {
        std::lock_guard lock(state().channelMutex);
        previous = std::exchange(state().channel, std::move(channel));
    }
    if (previous) previous->close();
}

std::shared_ptr<ResChannel> ResManager::currentChannel() {
    std::lock_guard lock(state().channelMutex);
    return state().channel;
}

void ResManager::setResBufSize(int32_t size) {
    state().budget = size;
}
int32_t ResManager::resBufSize() {
    return state().budget;
}
void ResManager::closeLoadingList() {
    state().closing = true;
}

std::shared_ptr<Res> ResManager::getRes(int id) {
    State& s = state();
    std::lock_guard lock(s.tableMutex);
    if (id < 0 || static_cast<size_t>(id) >= s.table.size()) return nullptr;
    return s.table[id];
}

std::shared_ptr<Res> ResManager::getRes(int id, bool isWaitForReady) {
    if (!validId(id)) return nullptr;
    if (auto res = getRes(id)) return res;
    if (beingRead(id)) {
        Console::logf("resource %d refers back to itself through its sources or parts, refused", id);
        return nullptr;
    }
    if (isWaitForReady) {
        if (auto res = readRes(id, true, true)) return res;
    } else if (static_cast<int64_t>(state().budget.load()) + 10000 < 0) {
        return nullptr;
    }
    enqueue(id);
    if (!isWaitForReady) return nullptr;

    const int64_t start = monotonicMillis();
    const bool onLoader = isLoaderThread();
    for (;;) {
        if (auto res = getRes(id)) return res;
        if (monotonicMillis() - start >= kMainWaitMillis || (onLoader && state().stopping)) {
            Console::logf("异常，主线程载入资源超时：%i", id);
            return nullptr;
        }
        // The loader thread fetches the resource itself, pausing between attempts so that
        // a resource nobody can give does not keep it busy.
        if (onLoader) {
            if (auto res = readRes(id, true, false)) return res;
        }
        sleep(kPollMillis);
    }
}

std::shared_ptr<Png> ResManager::getPng(int id, bool isWaitForReady) {
    return std::dynamic_pointer_cast<Png>(getRes(id, isWaitForReady));
}

std::shared_ptr<SpriteInfo> ResManager::getSpriteInfo(int id, bool isWaitForReady) {
    return std::dynamic_pointer_cast<SpriteInfo>(getRes(id, isWaitForReady));
}

std::shared_ptr<Res> ResManager::getMapInfo(int id, bool isWaitForReady) {
    std::shared_ptr<Res> res = getRes(id, isWaitForReady);
    return res && res->resType == Res::kKindMap ? res : nullptr;
}

std::shared_ptr<Res> ResManager::loadLocal(int id) {
    const bool fromIpadFolder = state().ipad && (id == 1622 || id == 1844);
    auto path = OrvelAPI::getLocalPath(std::to_string(id) + ".dat", fromIpadFolder ? "ipadData" : "data");
    if (!path) return nullptr;
    auto in = OvDataInputStream::initWithFile(path->string());
    if (!in) return nullptr;
    ReadingScope reading(id);
    return Res::loadRes(*in);
}

std::shared_ptr<Res> ResManager::takeFromChannel(const std::shared_ptr<ResChannel>& channel, int id) {
    std::shared_ptr<Res> res;
    {
        ReadingScope reading(id);
        res = channel->getRes(id);
    }
    if (!res) return nullptr;
    addResToBuf(id, res);
    channel->removeRes(id);
    return res;
}

std::shared_ptr<Res> ResManager::readRes(int id, bool isWaitForReady, bool isLocalRead) {
    if (!validId(id)) return nullptr;
    if (auto res = getRes(id)) return res;
    if (beingRead(id)) return nullptr;
    if (auto res = loadLocal(id)) {
        res->islocalRes = true;
        addResToBuf(id, res);
        return res;
    }
    if (auto res = getRes(id)) return res;
    std::shared_ptr<ResChannel> channel = currentChannel();
    if (channel) {
        if (auto res = takeFromChannel(channel, id)) return res;
    }
    if (isLocalRead || !channel) return nullptr;
    channel->reqRes(id, !isLoaderThread());
    if (auto res = takeFromChannel(channel, id)) return res;
    if (!isWaitForReady) return nullptr;
    const int64_t start = monotonicMillis();
    for (;;) {
        if (auto res = takeFromChannel(channel, id)) return res;
        sleep(kPollMillis);
        if (monotonicMillis() - start >= kChannelWaitMillis) {
            channel->removeRes(id);
            return nullptr;
        }
    }
}

void ResManager::addResToBuf(int id, std::shared_ptr<Res> res) {
    if (!validId(id) || !res) return;
    std::shared_ptr<Res> replaced;  // dropped after the lock
    State& s = state();
    std::lock_guard lock(s.tableMutex);
    if (static_cast<size_t>(id) >= s.table.size()) s.table.resize(static_cast<size_t>(id) + kGrowthMargin);
    replaced = std::exchange(s.table[id], std::move(res));
}

void ResManager::clearRes(int id) {
    std::shared_ptr<Res> cleared;
    State& s = state();
    {
        std::lock_guard lock(s.tableMutex);
        if (id < 0 || static_cast<size_t>(id) >= s.table.size()) return;
        cleared = std::move(s.table[id]);
    }
}

void ResManager::clearImg(int id) {
    if (auto png = std::dynamic_pointer_cast<Png>(getRes(id))) png->clearImage();
}

void ResManager::clearAllImg(bool) {
    std::vector<std::shared_ptr<Res>> snapshot;
    {
        std::lock_guard lock(state().tableMutex);
        snapshot = state().table;
    }
    for (auto& res : snapshot)
        if (auto* png = dynamic_cast<Png*>(res.get())) png->clearImage();
    Png::clearAllBufferImages();
}

void ResManager::clearAllBuffer(bool flag) {
    clearAllImg(flag);
    std::vector<std::shared_ptr<Res>> cleared;
    State& s = state();
    {
        std::lock_guard lock(s.tableMutex);
        cleared.swap(s.table);
        s.table.resize(cleared.size());
    }
}

platform::BytesPtr ResManager::getData(const std::optional<std::string>& server,
                                       const std::optional<std::string>& path,
                                       const std::optional<std::string>& name, bool isWaitForReady) {
    if (!server || !path || !name) return nullptr;
    State& s = state();
    {
        std::lock_guard lock(s.dataMutex);
        if (auto found = s.store.find(*name); found != s.store.end()) {
            platform::BytesPtr bytes = std::move(found->second);
            s.store.erase(found);
            return bytes;
        }
    }
    if (isWaitForReady) {
        std::shared_ptr<ResChannel> channel = currentChannel();
        if (!channel) return nullptr;
        channel->reqData(*server, *path, *name, true);
        platform::BytesPtr bytes = channel->getData(*name);
        channel->removeData(*name);
        return bytes;
    }
    std::lock_guard lock(s.dataMutex);
    const bool requested = std::any_of(s.requests.begin(), s.requests.end(),
                                       [&](const DataRequest& r) { return r.name == *name; });
    if (!requested) s.requests.push_back({*server, *path, *name, 0});
    return nullptr;
}

platform::BytesPtr ResManager::getData(const std::string& name) {
    std::lock_guard lock(state().dataMutex);
    auto found = state().store.find(name);
    return found == state().store.end() ? nullptr : found->second;
}

void ResManager::handOverBufferMap(std::shared_ptr<BufferMapTarget> map, platform::BytesPtr data) {
    if (!map || !data) return;
    std::lock_guard lock(state().handoffMutex);
    state().bufferMaps.emplace_back(std::move(map), std::move(data));
}

size_t ResManager::bufferMapsWaiting() {
    std::lock_guard lock(state().handoffMutex);
    return state().bufferMaps.size();
}

void ResManager::setIsIpad(bool ipad) {
    state().ipad = ipad;
}

void ResManager::enqueue(int id) {
    std::lock_guard lock(state().pendingMutex);
    auto& pending = state().pending;
    if (std::find(pending.begin(), pending.end(), id) == pending.end())
        pending.push_back(static_cast<int16_t>(id));
}

void ResManager::setSleeper(Sleeper sleeper) {
    std::lock_guard lock(state().sleeperMutex);
    state().sleeper = std::move(sleeper);
}

void ResManager::sleep(int64_t millis) {
    Sleeper sleeper;
    {
        std::lock_guard lock(state().sleeperMutex);
        sleeper = state().sleeper;
    }
    const platform::Duration span = std::chrono::milliseconds(millis);
    if (sleeper)
        sleeper(span);
    else
        std::this_thread::sleep_for(span);
}

bool ResManager::loaderPass() {
    State& s = state();
    bool worked = false;

    // 1. Streamed maps and the bytes of their areas, each pair taken together, in order.
    for (;;) {
        std::pair<std::shared_ptr<BufferMapTarget>, platform::BytesPtr> handed;
        {
            std::lock_guard lock(s.handoffMutex);
            if (s.bufferMaps.empty()) break;
            handed = std::move(s.bufferMaps.front());
            s.bufferMaps.pop_front();
        }
        handed.first->loadRectArea(handed.second);
        worked = true;
    }

    // 2. Pending ids, newest first.
    std::vector<int16_t> pending = pendingIds();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        worked = true;
        if (readRes(*it, false, false)) {
            std::lock_guard lock(s.pendingMutex);
            std::erase(s.pending, *it);
        }
        if (s.closing) {
            std::lock_guard lock(s.pendingMutex);
            s.pending.clear();
            break;
        }
        if (s.stopping) break;
        if (std::next(it) != pending.rend()) sleep(kPollMillis);
    }

    // 3 and 4. Data requests, newest first, each tried at most once a minute.
    std::vector<DataRequest> requests;
    {
        std::lock_guard lock(s.dataMutex);
        requests = s.requests;
    }
    std::shared_ptr<ResChannel> channel = requests.empty() ? nullptr : currentChannel();
    bool attempted = false;
    if (channel) {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            const int64_t now = OrvelAPI::getCurTime();
            const bool due = it->lastTry == 0 || now - it->lastTry >= kDataRetryMillis;
            if (due) {
                attempted = true;
                channel->reqData(it->server, it->path, it->name, false);
                platform::BytesPtr bytes = channel->getData(it->name);
                {
                    std::lock_guard lock(s.dataMutex);
                    auto entry = std::find_if(s.requests.begin(), s.requests.end(),
                                              [&](const DataRequest& r) { return r.name == it->name; });
                    if (bytes) {
                        s.store[it->name] = bytes;
                        if (entry != s.requests.end()) s.requests.erase(entry);
                    } else if (entry != s.requests.end()) {
                        entry->lastTry = OrvelAPI::getCurTime();
                    }
                }
                if (bytes) channel->removeData(it->name);
            }
            if (s.closing || s.stopping) break;
            if (due && std::next(it) != requests.rend()) sleep(kPollMillis);
        }
    }
    // Closing empties both lists, with or without a channel to try the requests on; a
    // close asked for from now on is seen by the next pass.
    if (s.closing.exchange(false)) {
        {
            std::lock_guard lock(s.pendingMutex);
            s.pending.clear();
        }
        std::lock_guard lock(s.dataMutex);
        s.requests.clear();
    }
    worked = worked || attempted;
    // A pass with nothing to do, or only requests that are not due yet, rests.
    if (!worked && !s.stopping) sleep(kPollMillis);
    return worked;
}

void ResManager::loaderLoop() {
    state().loaderId = std::this_thread::get_id();
    while (state().running)
        loaderPass();
}

void ResManager::shutdown() {
    State& s = state();
    s.running = false;
    s.stopping = true;
    std::thread loader;
    {
        std::lock_guard lock(s.threadMutex);
        loader = std::move(s.loader);
    }
    if (loader.joinable()) loader.join();
    s.loaderId = std::thread::id();
    s.stopping = false;
}

void ResManager::reset() {
    shutdown();
    State& s = state();
    clearAllBuffer(true);
    {
        std::lock_guard lock(s.tableMutex);
        s.table.assign(kInitialSlots, nullptr);
    }
    {
        std::lock_guard lock(s.pendingMutex);
        s.pending.clear();
    }
    {
        std::lock_guard lock(s.dataMutex);
        s.requests.clear();
        s.store.clear();
    }
    {
        std::lock_guard lock(s.handoffMutex);
        s.bufferMaps.clear();
    }
    {
        std::lock_guard lock(s.channelMutex);
        s.channel.reset();
    }
    s.closing = false;
    s.budget = kInitialBudget;
    s.ipad = false;
    setSleeper(nullptr);
}

bool ResManager::isLoaderThread() {
    return state().loaderId.load() == std::this_thread::get_id();
}
bool ResManager::isRunning() {
    return state().running;
}
bool ResManager::isClosing() {
    return state().closing;
}

size_t ResManager::tableSize() {
    std::lock_guard lock(state().tableMutex);
    return state().table.size();
}

std::vector<int16_t> ResManager::pendingIds() {
    std::lock_guard lock(state().pendingMutex);
    return state().pending;
}

std::vector<std::string> ResManager::dataRequestNames() {
    std::lock_guard lock(state().dataMutex);
    std::vector<std::string> names;
    for (const auto& r : state().requests)
        names.push_back(r.name);
    return names;
}
