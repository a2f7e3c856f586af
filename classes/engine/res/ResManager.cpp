/*
 * Keeps a process-wide table of loaded resources indexed by id and fills it from bundle files
 * first and a ResChannel second. Filling happens either on the caller's thread for waiting reads
 * or on one loader thread, which works in passes through streamed-map handoffs, queued ids and
 * data-file requests. All state lives in one State that is never destroyed, with a separate mutex
 * for each table or list. initManager starts the loader, shutdown stops and joins it, and reset
 * returns everything to its initial values. In stepped mode the loader runs a pass only when
 * another thread asks for one through step.
 */
#include "classes/engine/res/ResManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/res/BufferMapTarget.h"
#include "classes/engine/res/Png.h"
#include "classes/engine/res/Res.h"
#include "classes/engine/res/ResChannel.h"
#include "classes/engine/res/SpriteInfo.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/VirtualClock.h"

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
    // Starts with kInitialSlots empty slots; addResToBuf grows it.
    std::vector<std::shared_ptr<Res>> table = std::vector<std::shared_ptr<Res>>(ResManager::kInitialSlots);

    std::mutex pendingMutex;
    // Ids in the order they were asked for; the loader walks them newest first.
    std::vector<int16_t> pending;

    std::mutex dataMutex;
    std::vector<DataRequest> requests;
    // Fetched data files by name, each handed out once by the waiting getData.
    std::unordered_map<std::string, platform::BytesPtr> store;

    std::mutex handoffMutex;
    // Taken in the order they were handed over, one pair at a time.
    std::deque<std::pair<std::shared_ptr<BufferMapTarget>, platform::BytesPtr>> bufferMaps;

    std::mutex channelMutex;
    std::shared_ptr<ResChannel> channel;

    // Ids whose bundle file is missing, unreadable or refused: not read again (and reported
    // once) until the resources are cleared or the channel changes.
    std::mutex failedMutex;
    std::unordered_set<int> localFailed;

    std::atomic<bool> running{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> stopping{false};  // shutdown asked the loader to end its pass early
    // Only the non-waiting getRes reads it, refusing to queue below -10000.
    std::atomic<int32_t> budget{ResManager::kInitialBudget};
    std::atomic<bool> ipad{false};

    std::mutex threadMutex;
    std::thread loader;
    // Atomic so that isLoaderThread can read it from any thread without threadMutex.
    std::atomic<std::thread::id> loaderId{};

    // Wakes the loader from its rest (shutdown) and hands it steps in stepped mode.
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::atomic<bool> stepped{false};
    bool stepAsked = false;   // guarded by wakeMutex
    uint64_t stepsDone = 0;   // guarded by wakeMutex

    std::mutex sleeperMutex;
    ResManager::Sleeper sleeper;
};

// Made once and never destroyed: the loader thread may outlive static destruction.
State& state() {
    static State* s = new State;
    return *s;
}

int64_t monotonicMillis() {
    // Follows the current platform clock, so under a virtual clock a wait is measured in virtual
    // time, which sleep advances.
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::current().now()).count();
}

bool validId(int id) {
    return id >= 0 && id <= ResManager::kMaxResId;
}

// Ids whose bodies this thread is reading. A body that asks for one of them (a source
// or part that leads back to the resource being read) would recurse without end.
thread_local std::vector<int> idsBeingRead;

// Scoped, so the id is popped on every way out of the read, exceptions included.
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

bool failedLocally(int id) {
    std::lock_guard lock(state().failedMutex);
    return state().localFailed.contains(id);
}

// Remembers that the id's bundle file gives no resource; true the first time.
bool rememberLocalFailure(int id) {
    std::lock_guard lock(state().failedMutex);
    return state().localFailed.insert(id).second;
}

void forgetFailures() {
    std::lock_guard lock(state().failedMutex);
    state().localFailed.clear();
}

// A resource nobody can give: not in the bundle, and no channel to ask.
bool failedForGood(int id) {
    // With a channel, a bundle failure still leaves the channel to try.
    return failedLocally(id) && !ResManager::currentChannel();
}

// Work the loader would do in its next pass.
bool loaderHasDueWork() {
    // step relies on this to avoid waking the loader for nothing; closing counts as work so that a
    // pass can empty the lists.
    State& s = state();
    if (s.closing) return true;
    {
        std::lock_guard lock(s.pendingMutex);
        if (!s.pending.empty()) return true;
    }
    {
        std::lock_guard lock(s.handoffMutex);
        if (!s.bufferMaps.empty()) return true;
    }
    // Data requests count only when a channel exists and at least one is due.
    if (!ResManager::currentChannel()) return false;
    const int64_t now = OrvelAPI::getCurTime();
    std::lock_guard lock(s.dataMutex);
    return std::any_of(s.requests.begin(), s.requests.end(), [&](const DataRequest& r) {
        return r.lastTry == 0 || now - r.lastTry >= ResManager::kDataRetryMillis;
    });
}

// A real-time pause that shutdown cuts short.
void rest(platform::Duration span) {
    State& s = state();
    std::unique_lock lock(s.wakeMutex);
    // Returns early only once stopping is set; the predicate absorbs spurious wakeups.
    s.wake.wait_for(lock, span, [&] { return s.stopping.load(); });
}

}  // namespace

// Every call drops the channel and the failure set, but a thread is started only when none is
// running.
void ResManager::initManager() {
    State& s = state();
    {
        std::lock_guard lock(s.channelMutex);
        s.channel.reset();
    }
    forgetFailures();
    s.running = true;
    s.stopping = false;
    std::lock_guard lock(s.threadMutex);
    if (!s.loader.joinable()) {
        s.loader = std::thread(loaderLoop);
        // Set here as well as in loaderLoop, so isLoaderThread is right from whichever of the two
        // runs first.
        s.loaderId = s.loader.get_id();
    }
}

void ResManager::addResChannel(std::shared_ptr<ResChannel> channel) {
    std::shared_ptr<ResChannel> previous;
    {
        std::lock_guard lock(state().channelMutex);
        previous = std::exchange(state().channel, std::move(channel));
    }
    forgetFailures();
    // Closed outside the lock, so a slow close does not hold up currentChannel.
    if (previous) previous->close();
}

std::shared_ptr<ResChannel> ResManager::currentChannel() {
    std::lock_guard lock(state().channelMutex);
    // Returns a copy of the pointer, so the caller keeps the channel alive even if it is replaced
    // meanwhile.
    return state().channel;
}

void ResManager::setResBufSize(int32_t size) {
    state().budget = size;
}
int32_t ResManager::resBufSize() {
    return state().budget;
}
void ResManager::closeLoadingList() {
    // Cleared by the next loader pass, which empties the queue and the data requests.
    state().closing = true;
}

std::shared_ptr<Res> ResManager::getRes(int id) {
    State& s = state();
    std::lock_guard lock(s.tableMutex);
    // Only a lookup; it never starts a load.
    if (id < 0 || static_cast<size_t>(id) >= s.table.size()) return nullptr;
    return s.table[id];
}

// Order: table, cycle guard, permanent failure, a local read for waiting callers, then the queue
// and (when waiting) polling until the resource shows up.
std::shared_ptr<Res> ResManager::getRes(int id, bool isWaitForReady) {
    if (!validId(id)) return nullptr;
    if (auto res = getRes(id)) return res;
    if (beingRead(id)) {
        Console::logf("resource %d refers back to itself through its sources or parts, refused", id);
        return nullptr;
    }
    // Reported when it failed; asking again neither queues nor waits.
    if (failedForGood(id)) return nullptr;
    if (isWaitForReady) {
        // Local read only: the bundle, or channel bytes that are already complete; no request goes
        // out.
        if (auto res = readRes(id, true, true)) return res;
    } else if (static_cast<int64_t>(state().budget.load()) + 10000 < 0) {
        return nullptr;
    }
    // Waiting callers queue the id too, so the loader fetches it from the channel.
    enqueue(id);
    if (!isWaitForReady) return nullptr;

    const int64_t start = monotonicMillis();
    const bool onLoader = isLoaderThread();
    for (;;) {
        if (auto res = getRes(id)) return res;
        // On the loader thread the wait also ends at shutdown, because no other pass would come to
        // fill the slot.
        if (monotonicMillis() - start >= kMainWaitMillis || (onLoader && state().stopping)) {
            Console::logf("异常，主线程载入资源超时：%i", id);
            return nullptr;
        }
        // The loader thread fetches the resource itself, pausing between attempts so that
        // a resource nobody can give does not keep it busy.
        if (onLoader) {
            // The loader cannot rely on its own queue while blocked here, so it reads itself,
            // requesting from the channel and waiting up to kChannelWaitMillis.
            if (auto res = readRes(id, true, false)) return res;
        }
        // Under a virtual clock with no outside work in flight, this runs a loader step and
        // advances time instead of pausing.
        sleep(kPollMillis);
    }
}

std::shared_ptr<Png> ResManager::getPng(int id, bool isWaitForReady) {
    // Null when the resource exists but is not a Png.
    return std::dynamic_pointer_cast<Png>(getRes(id, isWaitForReady));
}

std::shared_ptr<SpriteInfo> ResManager::getSpriteInfo(int id, bool isWaitForReady) {
    return std::dynamic_pointer_cast<SpriteInfo>(getRes(id, isWaitForReady));
}

std::shared_ptr<Res> ResManager::getMapInfo(int id, bool isWaitForReady) {
    std::shared_ptr<Res> res = getRes(id, isWaitForReady);
    // Chosen by kind code, not by cast.
    return res && res->resType == Res::kKindMap ? res : nullptr;
}

std::shared_ptr<Res> ResManager::loadLocal(int id) {
    // Only these two ids come from ipadData, and only after setIsIpad(true).
    const bool fromIpadFolder = state().ipad && (id == 1622 || id == 1844);
    // Used only in messages.
    const std::string name = std::string(fromIpadFolder ? "ipadData/" : "data/") + std::to_string(id) + ".dat";
    auto path = OrvelAPI::getLocalPath(std::to_string(id) + ".dat", fromIpadFolder ? "ipadData" : "data");
    if (!path) {
        // Without a channel nobody else can give it; with one, the channel is the usual source.
        if (rememberLocalFailure(id) && !currentChannel())
            Console::logf("resource %d: %s is not in the bundle and there is no channel to fetch it",
                          id, name.c_str());
        return nullptr;
    }
    platform::FileProblem problem;
    auto in = OvDataInputStream::initWithFile(path->string(), platform::FileKind::bundleData, &problem);
    if (!in) {
        if (rememberLocalFailure(id))
            Console::logf("resource %d: %s cannot be read (%s)", id, name.c_str(), problem.reason.c_str());
        return nullptr;
    }
    // Held while the body is parsed, so a body that asks for this id again through getPng is
    // caught.
    ReadingScope reading(id);
    auto res = Res::loadRes(*in);  // says itself why a body is refused
    // A refused body is remembered so that it is not parsed again.
    if (!res) rememberLocalFailure(id);
    return res;
}

std::shared_ptr<Res> ResManager::takeFromChannel(const std::shared_ptr<ResChannel>& channel, int id) {
    std::shared_ptr<Res> res;
    {
        ReadingScope reading(id);
        // The channel parses the bytes here, so the scope catches bodies that refer back to this
        // id.
        res = channel->getRes(id);
    }
    if (!res) return nullptr;
    // Stored before the channel forgets the bytes, so the resource exists somewhere at every
    // moment.
    addResToBuf(id, res);
    channel->removeRes(id);
    return res;
}

std::shared_ptr<Res> ResManager::readRes(int id, bool isWaitForReady, bool isLocalRead) {
    if (!validId(id)) return nullptr;
    if (auto res = getRes(id)) return res;
    if (beingRead(id)) return nullptr;
    // A bundle already known to fail is skipped.
    if (auto res = failedLocally(id) ? nullptr : loadLocal(id)) {
        res->islocalRes = true;
        addResToBuf(id, res);
        return res;
    }
    // Checked again: a nested read or another thread may have stored the resource meanwhile.
    if (auto res = getRes(id)) return res;
    std::shared_ptr<ResChannel> channel = currentChannel();
    if (channel) {
        if (auto res = takeFromChannel(channel, id)) return res;
    }
    // Local reads stop before any request goes out.
    if (isLocalRead || !channel) return nullptr;
    // isRepaint is true on every thread but the loader.
    channel->reqRes(id, !isLoaderThread());
    if (auto res = takeFromChannel(channel, id)) return res;
    // Loader passes call with wait false: the request goes out and the next pass checks again.
    if (!isWaitForReady) return nullptr;
    const int64_t start = monotonicMillis();
    for (;;) {
        if (auto res = takeFromChannel(channel, id)) return res;
        sleep(kPollMillis);
        if (monotonicMillis() - start >= kChannelWaitMillis) {
            // On timeout the channel forgets the partial bytes.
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
    // Grows past the id by kGrowthMargin so that nearby ids do not each cause a resize.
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
    std::lock_guard lock(s.failedMutex);
    // Also forgets a bundle failure, so the next request reads the bundle again.
    s.localFailed.erase(id);
}

void ResManager::clearImg(int id) {
    if (auto png = std::dynamic_pointer_cast<Png>(getRes(id))) png->clearImage();
}

// The flag is ignored.
void ResManager::clearAllImg(bool) {
    std::vector<std::shared_ptr<Res>> snapshot;
    {
        std::lock_guard lock(state().tableMutex);
        // A copy, so clearImage (which also reaches into sources) runs without tableMutex held.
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
        // Swapped out and resized back, so the table keeps its size with empty slots; the old
        // resources are destroyed after the lock is released.
        cleared.swap(s.table);
        s.table.resize(cleared.size());
    }
    forgetFailures();
}

platform::BytesPtr ResManager::getData(const std::optional<std::string>& server,
                                       const std::optional<std::string>& path,
                                       const std::optional<std::string>& name, bool isWaitForReady) {
    if (!server || !path || !name) return nullptr;
    State& s = state();
    {
        std::lock_guard lock(s.dataMutex);
        // An entry is handed out once and removed from the store.
        if (auto found = s.store.find(*name); found != s.store.end()) {
            platform::BytesPtr bytes = std::move(found->second);
            s.store.erase(found);
            return bytes;
        }
    }
    if (isWaitForReady) {
        std::shared_ptr<ResChannel> channel = currentChannel();
        if (!channel) return nullptr;
        // The waiting path asks the channel directly, outside the request list, and returns
        // whatever it has, possibly null.
        channel->reqData(*server, *path, *name, true);
        platform::BytesPtr bytes = channel->getData(*name);
        channel->removeData(*name);
        return bytes;
    }
    std::lock_guard lock(s.dataMutex);
    const bool requested = std::any_of(s.requests.begin(), s.requests.end(),
                                       [&](const DataRequest& r) { return r.name == *name; });
    // Requests are merged by name; the server and path of the first one are kept.
    if (!requested) s.requests.push_back({*server, *path, *name, 0});
    return nullptr;
}

platform::BytesPtr ResManager::getData(const std::string& name) {
    std::lock_guard lock(state().dataMutex);
    auto found = state().store.find(name);
    // Unlike the other getData, this only looks and leaves the entry in place.
    return found == state().store.end() ? nullptr : found->second;
}

void ResManager::handOverBufferMap(std::shared_ptr<BufferMapTarget> map, platform::BytesPtr data) {
    // A pair with a null half is ignored.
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
    // Each id is queued once; the id is narrowed to int16_t.
    if (std::find(pending.begin(), pending.end(), id) == pending.end())
        pending.push_back(static_cast<int16_t>(id));
}

void ResManager::setSleeper(Sleeper sleeper) {
    std::lock_guard lock(state().sleeperMutex);
    state().sleeper = std::move(sleeper);
}

// The installed sleeper, if any, took the pause.
bool ResManager::sleepWithSleeper(int64_t millis) {
    Sleeper sleeper;
    {
        std::lock_guard lock(state().sleeperMutex);
        sleeper = state().sleeper;
    }
    if (sleeper) sleeper(std::chrono::milliseconds(millis));
    return static_cast<bool>(sleeper);
}

void ResManager::sleep(int64_t millis) {
    if (sleepWithSleeper(millis)) return;
    const platform::Duration span = std::chrono::milliseconds(millis);
    platform::VirtualClock* virtualClock = platform::Clock::current().asVirtual();
    // Virtual time moves only when told: a wait measured on it moves it, as a headless sleep
    // does, once the loader has had its turn and no outside work is still on its way.
    if (virtualClock && platform::OutsideWork::inFlight() == 0) {
        // The loader first does its due work at the current virtual time, then time moves on.
        step();
        virtualClock->advance(span);
        return;
    }
    rest(span);
}

void ResManager::pace(int64_t millis) {
    // Used by the loader between items and after an idle pass.
    if (sleepWithSleeper(millis)) return;
    // Stepped, the loader works while the main thread waits for it: pausing gains nothing.
    if (!state().stepped) rest(std::chrono::milliseconds(millis));
}

void ResManager::setStepped(bool stepped) {
    State& s = state();
    {
        std::lock_guard lock(s.wakeMutex);
        s.stepped = stepped;
    }
    // Wakes a loader waiting in stepped mode so it re-checks; turning stepped mode off lets it run
    // freely again.
    s.wake.notify_all();
}

void ResManager::step() {
    State& s = state();
    // Skipped on the loader itself, which would otherwise wait for its own pass, and when there is
    // nothing due.
    if (!s.stepped || !s.running || isLoaderThread() || !loaderHasDueWork()) return;
    {
        std::lock_guard lock(s.threadMutex);
        if (!s.loader.joinable()) return;
    }
    std::unique_lock lock(s.wakeMutex);
    // Waits for the loader to finish one more pass than it had, or to stop running.
    const uint64_t done = s.stepsDone + 1;
    s.stepAsked = true;
    s.wake.notify_all();
    s.wake.wait(lock, [&] { return s.stepsDone >= done || !s.running; });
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
        // Loaded outside the lock, so new handoffs can arrive while a map is loading.
        handed.first->loadRectArea(handed.second);
        worked = true;
    }

    // 2. Pending ids, newest first.
    std::vector<int16_t> pending = pendingIds();
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        worked = true;
        // The id stays queued unless it loaded or nobody can give it.
        if (readRes(*it, false, false) || failedForGood(*it)) {
            std::lock_guard lock(s.pendingMutex);
            std::erase(s.pending, *it);
        }
        if (s.closing) {
            std::lock_guard lock(s.pendingMutex);
            s.pending.clear();
            break;
        }
        if (s.stopping) break;
        // Paced between ids but not after the last one.
        if (std::next(it) != pending.rend()) pace(kPollMillis);
    }

    // 3 and 4. Data requests, newest first, each tried at most once a minute.
    std::vector<DataRequest> requests;
    {
        std::lock_guard lock(s.dataMutex);
        requests = s.requests;
    }
    // The channel is looked up only when there are requests.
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
                    // Looked up again by name, because the list may have changed while it was
                    // unlocked.
                    auto entry = std::find_if(s.requests.begin(), s.requests.end(),
                                              [&](const DataRequest& r) { return r.name == it->name; });
                    if (bytes) {
                        s.store[it->name] = bytes;
                        if (entry != s.requests.end()) s.requests.erase(entry);
                    } else if (entry != s.requests.end()) {
                        // A failed try is stamped, so the next try waits kDataRetryMillis.
                        entry->lastTry = OrvelAPI::getCurTime();
                    }
                }
                // The channel's copy is dropped only after the bytes are in the store.
                if (bytes) channel->removeData(it->name);
            }
            if (s.closing || s.stopping) break;
            if (due && std::next(it) != requests.rend()) pace(kPollMillis);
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
    if (!worked && !s.stopping) pace(kPollMillis);
    return worked;
}

// In free mode passes run back to back and rest themselves when idle; in stepped mode each pass
// waits for a step.
void ResManager::loaderLoop() {
    State& s = state();
    s.loaderId = std::this_thread::get_id();
    while (s.running) {
        if (!s.stepped) {
            loaderPass();
            continue;
        }
        std::unique_lock lock(s.wakeMutex);
        s.wake.wait(lock, [&] { return s.stepAsked || !s.running || !s.stepped; });
        // Woken because stepped mode ended or running stopped: the loop re-checks.
        if (!s.stepAsked) continue;
        s.stepAsked = false;
        lock.unlock();
        loaderPass();
        lock.lock();
        // Counted and announced under wakeMutex, so step's wait cannot miss the finished pass.
        ++s.stepsDone;
        s.wake.notify_all();
    }
}

void ResManager::shutdown() {
    State& s = state();
    {
        // Set under wakeMutex so that no wait predicate misses the change.
        std::lock_guard lock(s.wakeMutex);
        s.running = false;
        s.stopping = true;
    }
    s.wake.notify_all();
    std::thread loader;
    {
        std::lock_guard lock(s.threadMutex);
        loader = std::move(s.loader);
    }
    // Joined outside threadMutex, so the loader's own step checks do not block on it.
    if (loader.joinable()) loader.join();
    s.loaderId = std::thread::id();
    s.stopping = false;
}

void ResManager::reset() {
    // The loader stops first, so nothing touches the state while it is being cleared.
    shutdown();
    State& s = state();
    clearAllBuffer(true);
    {
        std::lock_guard lock(s.tableMutex);
        // Back to kInitialSlots; clearAllBuffer kept the old size.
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
    forgetFailures();
    s.closing = false;
    s.budget = kInitialBudget;
    s.ipad = false;
    setStepped(false);
    setSleeper(nullptr);
}

bool ResManager::isLoaderThread() {
    // False when no loader is running, because a default id matches no running thread.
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
