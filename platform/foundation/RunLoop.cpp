// The main run loop: posted tasks, timers and delayed calls (see RunLoop.h for the pass order).
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>

#include "platform/foundation/Console.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/VirtualClock.h"

namespace platform {

struct RunLoopTimerState {
    Task callback;
    Duration interval{0};
    bool repeats = false;
    bool blocksReentry = false;
    std::atomic<bool> active{true};
    // Delayed calls only: the receiver (held weakly) and the key they are cancelled by.
    bool isPerform = false;
    const void* targetId = nullptr;
    std::weak_ptr<const void> target;
    std::string key;

    bool isLive() const { return active.load(std::memory_order_acquire) && !(isPerform && target.expired()); }
};

namespace {

// Shortest period of a repeating timer; a zero period would fire on every pass for ever.
constexpr Duration kShortestRepeat = std::chrono::microseconds(100);
// How long one real-time wait lasts under the virtual clock before the loop looks again
// (time may have been moved by another thread, or outside work may have ended).
constexpr Duration kVirtualWaitSlice = std::chrono::milliseconds(2);

Duration addSaturating(Duration a, Duration b) {
    if (b > Duration::zero() && a > Duration::max() - b) return Duration::max();
    return a + b;
}

// The first tick of the schedule `due + k * interval` (k >= 1) that lies after `now`.
Duration nextTick(Duration due, Duration interval, Duration now) {
    int64_t ticks = now < due ? 1 : (now - due) / interval + 1;
    if (ticks > (Duration::max() - due) / interval) return Duration::max();
    return due + interval * ticks;
}

void runGuarded(const Task& task) {
    try {
        task();
    } catch (const std::bad_alloc&) {
        throw;  // memory ran out: nothing after it can be trusted to go on
    } catch (const std::exception& error) {
        Console::logf("run loop: a task failed: %s", error.what());
    } catch (...) {
        Console::log("run loop: a task failed with an unknown exception");
    }
}

}  // namespace

void Timer::cancel() {
    if (auto state = state_.lock()) state->active.store(false, std::memory_order_release);
}

bool Timer::isActive() const {
    auto state = state_.lock();
    return state != nullptr && state->isLive();
}

RunLoop::RunLoop() = default;

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    // Never destroyed: worker threads may still post to it while the process exits.
    static RunLoop* loop = new RunLoop;
    return *loop;
}

void RunLoop::post(Task task) {
    // Woken under the lock: the owner takes the task under the same lock, so once it has
    // seen the task no poster is still inside the wake-up, and it may destroy the loop.
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
    wakeup_.notify_one();
}

Timer RunLoop::scheduleTimer(Duration interval, bool repeats, Task callback, Reentry reentry) {
    auto state = std::make_shared<RunLoopTimerState>();
    state->callback = std::move(callback);
    state->repeats = repeats;
    state->interval = repeats ? std::max(interval, kShortestRepeat) : interval;
    state->blocksReentry = reentry == Reentry::blocked;
    Timer handle(state);
    Duration firstDelay = state->interval;
    addTimer(firstDelay, std::move(state));
    return handle;
}

void RunLoop::performAfter(const PerformTarget& target, std::string key, Duration delay, Task call) {
    auto state = std::make_shared<RunLoopTimerState>();
    state->callback = std::move(call);
    state->isPerform = true;
    state->targetId = target.identity();
    state->target = target.token();
    state->key = std::move(key);
    addTimer(delay, std::move(state));
}

void RunLoop::cancelPerforms(const PerformTarget& target) {
    std::lock_guard lock(mutex_);
    for (auto& entry : schedule_) {
        if (entry.state->isPerform && entry.state->targetId == target.identity()) {
            entry.state->active.store(false, std::memory_order_release);
        }
    }
}

void RunLoop::cancelPerforms(const PerformTarget& target, std::string_view key) {
    std::lock_guard lock(mutex_);
    for (auto& entry : schedule_) {
        if (entry.state->isPerform && entry.state->targetId == target.identity() && entry.state->key == key) {
            entry.state->active.store(false, std::memory_order_release);
        }
    }
}

void RunLoop::addTimer(Duration delay, std::shared_ptr<RunLoopTimerState> state) {
    Duration due = addSaturating(Clock::current().now(), std::max(delay, Duration::zero()));
    std::lock_guard lock(mutex_);
    scheduleLocked(due, nextOrder_++, std::move(state));
    // A waiting loop may have to wake earlier than it planned (under the lock, as in post).
    wakeup_.notify_one();
}

void RunLoop::scheduleLocked(Duration due, uint64_t order, std::shared_ptr<RunLoopTimerState> state) {
    schedule_.push_back(Scheduled{due, order, std::move(state)});
    std::push_heap(schedule_.begin(), schedule_.end(), FiresLater{});
}

bool RunLoop::runOnce(Wait wait) {
    for (;;) {
        if (runPass()) return true;
        if (wait == Wait::none) return false;
        waitForWork(Duration::max());
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
    Clock& clock = Clock::current();
    Duration deadline = addSaturating(clock.now(), std::max(timeout, Duration::zero()));
    Duration realWaited{0};
    if (done()) return true;
    for (;;) {
        // A pass at the deadline still runs, so that what falls due exactly then fires.
        bool ran = runPass();
        if (done()) return true;
        if (clock.now() >= deadline) return false;
        if (!ran) {
            realWaited += waitForWork(deadline);
            // Outside work that never ends must not hang a virtual-time wait for ever.
            if (realWaited >= timeout) {
                Console::logf("run loop: outside work still in flight after %.3f s; giving up the wait",
                              toSeconds(realWaited));
                return done();
            }
        }
    }
}

void RunLoop::runFor(Duration span) {
    runUntil([] { return false; }, span);
}

void RunLoop::discardAll() {
    std::deque<Task> posted;
    std::vector<Scheduled> schedule;
    {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
        schedule.swap(schedule_);
        ++discards_;
        for (auto& entry : schedule)
            entry.state->active.store(false, std::memory_order_release);
    }
    ready_.clear();
    // The tasks' captures are destroyed here, outside the lock, as they may post.
}

void RunLoop::setPoll(std::function<bool()> poll, Duration interval) {
    poll_ = std::move(poll);
    pollInterval_ = poll_ ? std::max(interval, kShortestRepeat) : Duration::max();
}

void RunLoop::setRealTimePacing(bool paced) {
    paced_ = paced;
    paceMark_.reset();
}

bool RunLoop::runPass() {
    bool polled = false;
    if (poll_) {
        // A copy, as the poll may remove itself.
        const std::function<bool()> poll = poll_;
        try {
            polled = poll();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            Console::logf("run loop: the poll failed: %s", error.what());
        }
    }
    // The timers of this pass are those due and made when it began.
    Duration now = Clock::current().now();
    uint64_t madeBefore;
    {
        std::lock_guard lock(mutex_);
        madeBefore = nextOrder_;
    }
    bool ranTasks = runTasks();
    bool ranTimers = runDueTimers(now, madeBefore);
    return polled || ranTasks || ranTimers;
}

bool RunLoop::runTasks() {
    {
        std::lock_guard lock(mutex_);
        if (ready_.empty()) {
            ready_.swap(posted_);
        } else {
            for (auto& task : posted_)
                ready_.push_back(std::move(task));
            posted_.clear();
        }
    }
    // A nested pass inside one of these tasks runs the rest of the snapshot itself.
    size_t count = ready_.size();
    bool ran = false;
    while (count-- > 0 && !ready_.empty()) {
        Task task = std::move(ready_.front());
        ready_.pop_front();
        runGuarded(task);
        ran = true;
    }
    return ran;
}

std::shared_ptr<RunLoopTimerState> RunLoop::takeDueLocked(
    Duration now, uint64_t madeBefore, Scheduled& taken,
    std::vector<std::shared_ptr<RunLoopTimerState>>& dropped) {
    while (!schedule_.empty()) {
        const Scheduled& first = schedule_.front();
        if (first.state->isLive() && (first.due > now || first.order >= madeBefore)) return nullptr;
        std::pop_heap(schedule_.begin(), schedule_.end(), FiresLater{});
        Scheduled entry = std::move(schedule_.back());
        schedule_.pop_back();
        if (!entry.state->isLive()) {
            dropped.push_back(std::move(entry.state));
            continue;
        }
        taken.due = entry.due;
        taken.order = entry.order;
        return std::move(entry.state);
    }
    return nullptr;
}

bool RunLoop::runDueTimers(Duration now, uint64_t madeBefore) {
    Clock& clock = Clock::current();
    bool ran = false;
    std::vector<std::shared_ptr<RunLoopTimerState>> dropped;
    for (;;) {
        std::shared_ptr<RunLoopTimerState> timer;
        Scheduled taken{};
        uint64_t discardsBefore;
        {
            std::lock_guard lock(mutex_);
            timer = takeDueLocked(now, madeBefore, taken, dropped);
            if (timer == nullptr) break;
            discardsBefore = discards_;
            if (!timer->repeats) {
                timer->active.store(false, std::memory_order_release);
            } else if (!timer->blocksReentry) {
                // Back on the schedule before the callback, so nested passes may fire it.
                scheduleLocked(nextTick(taken.due, timer->interval, now), taken.order, timer);
            }
        }
        runGuarded(timer->callback);
        ran = true;
        if (timer->repeats && timer->blocksReentry && timer->isLive()) {
            // Off the schedule while it ran; back on at its next tick from now.
            Duration after = std::max(now, clock.now());
            std::lock_guard lock(mutex_);
            if (discards_ == discardsBefore) {
                scheduleLocked(nextTick(taken.due, timer->interval, after), taken.order, timer);
            } else {
                timer->active.store(false, std::memory_order_release);  // discarded while it ran
            }
        }
    }
    // Dead entries are destroyed here, outside the lock, as their captures may post.
    return ran;
}

Duration RunLoop::nextDueLocked(std::vector<std::shared_ptr<RunLoopTimerState>>& dropped) {
    while (!schedule_.empty() && !schedule_.front().state->isLive()) {
        std::pop_heap(schedule_.begin(), schedule_.end(), FiresLater{});
        dropped.push_back(std::move(schedule_.back().state));
        schedule_.pop_back();
    }
    return schedule_.empty() ? Duration::max() : schedule_.front().due;
}

Duration RunLoop::waitForWork(Duration deadline) {
    Clock& clock = Clock::current();
    std::vector<std::shared_ptr<RunLoopTimerState>> dropped;
    std::unique_lock lock(mutex_);
    if (!posted_.empty()) return Duration::zero();
    Duration wakeAt = std::min(nextDueLocked(dropped), deadline);
    if (VirtualClock* virtualClock = clock.asVirtual()) {
        if (OutsideWork::inFlight() == 0 && wakeAt != Duration::max()) {
            if (paced_) {
                // As much real time must have passed since the last jump as virtual time would
                // now; a loop that fell behind (virtual time held still) jumps at once.
                const auto realNow = std::chrono::steady_clock::now();
                if (!paceMark_) paceMark_ = PaceMark{realNow, virtualClock->now()};
                const Duration ahead = wakeAt - paceMark_->virtualTime;
                const Duration passed = std::chrono::duration_cast<Duration>(realNow - paceMark_->real);
                if (passed < ahead) {
                    wakeup_.wait_for(lock, std::min({ahead - passed, kVirtualWaitSlice, pollInterval_}));
                    return Duration::zero();
                }
                paceMark_ = PaceMark{realNow, wakeAt};
            }
            virtualClock->advanceTo(wakeAt);
            return Duration::zero();
        }
        // Real work is under way (or there is nothing to jump to): wait for a post in real time.
        auto started = std::chrono::steady_clock::now();
        wakeup_.wait_for(lock, kVirtualWaitSlice);
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - started);
    }
    // Another event loop's work (the poll) is looked at again after its interval.
    if (pollInterval_ != Duration::max()) {
        wakeAt = std::min(wakeAt, addSaturating(clock.now(), pollInterval_));
    }
    if (wakeAt == Duration::max()) {
        wakeup_.wait(lock);
    } else {
        wakeup_.wait_until(lock,
                           std::chrono::steady_clock::time_point(
                               std::chrono::duration_cast<std::chrono::steady_clock::duration>(wakeAt)));
    }
    return Duration::zero();
}

}  // namespace platform
