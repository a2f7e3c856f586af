// The main run loop: a thread-safe FIFO of posted tasks, one-shot and repeating timers,
// and delayed calls aimed at a PerformTarget, all run on the thread that turns the loop.
//
// One pass (runOnce) does, in this order:
//   0. the poll, when one is set (another event loop living on the same thread, such as a
//      web engine's, gets its due work done);
//   1. the tasks that were queued when the pass began, oldest first; a task posted while
//      a pass runs (by a task, a timer or another thread) waits for the next pass;
//   2. the timers and delayed calls that were due when the pass began, by due time and
//      then by creation order; one made during the pass waits for the next pass even if
//      due at once.
// A repeating timer that missed several ticks fires once and keeps its phase: the next
// tick is the first one of its original schedule that lies in the future.
//
// Passes nest: a task or timer may call runOnce or runUntil to wait for something, and
// the nested passes carry on with whatever the outer pass has not run yet, so a wait
// never starves on work queued behind it. A repeating timer made with Reentry::blocked
// (the frame timer) never fires inside its own callback's nested passes.
//
// One thread turns a loop (runOnce, runUntil, runFor); any thread may post to it and
// schedule or cancel on it. A task or callback that throws is logged and the loop goes on,
// unless memory ran out (std::bad_alloc): that leaves the pass, to end the program.
//
// Time comes from Clock::current(); a timer keeps the instants of the clock that was
// current when it was made, so tests install their clock first. Under a VirtualClock, a
// wait that has nothing to run moves virtual time straight to the next timer (or to the
// wait's deadline) instead of blocking, unless OutsideWork is in flight: then it waits
// for that work in real time, so results posted from other threads arrive at the same
// virtual instant as they would on a fast machine. With real-time pacing on (while a web
// engine's pages, whose clocks are real, are shown), virtual time moves no faster than real
// time: a jump to the next timer waits until as much real time has passed since the last one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/PerformTarget.h"
#include "platform/foundation/TaskQueue.h"

namespace platform {

struct RunLoopTimerState;

// A handle to a scheduled timer; copies refer to the same timer. Dropping the handle
// does not stop the timer.
class Timer {
  public:
    Timer() = default;
    // Stops the timer: it does not fire again (callable from any thread, also from inside
    // its own callback).
    void cancel();
    // True until a one-shot timer has fired or the timer is cancelled.
    bool isActive() const;

  private:
    friend class RunLoop;
    explicit Timer(std::weak_ptr<RunLoopTimerState> state) : state_(std::move(state)) {}
    std::weak_ptr<RunLoopTimerState> state_;
};

class RunLoop final : public TaskQueue {
  public:
    enum class Reentry {
        allowed,  // nested passes inside the callback may fire the timer again
        blocked,  // the timer is off the schedule while its callback runs
    };
    enum class Wait {
        none,       // run one pass and return
        forSource,  // block until a pass has run at least one task, timer or delayed call
    };

    RunLoop();
    ~RunLoop() override;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main run loop, turned by the main thread (frames, UI, completions).
    static RunLoop& main();

    // Queues a task (any thread, O(1)); wakes a waiting loop.
    void post(Task task);
    void async(Task task) override { post(std::move(task)); }

    // A timer that fires after the interval, and with `repeats` every interval after that.
    // A repeating interval below 0.1 ms counts as 0.1 ms.
    Timer scheduleTimer(Duration interval, bool repeats, Task callback, Reentry reentry = Reentry::allowed);

    // Calls `call` after the delay unless the target is gone or the call was cancelled by
    // target (and key) first.
    void performAfter(const PerformTarget& target, std::string key, Duration delay, Task call);
    void cancelPerforms(const PerformTarget& target);
    void cancelPerforms(const PerformTarget& target, std::string_view key);

    // Work of another event loop on the loop's thread, done at the start of every pass; it
    // answers whether it did anything. An empty function removes it. While it is set, a wait
    // for work lasts at most `interval` before a pass polls again (the other loop's events do
    // not wake this one). Loop thread only.
    void setPoll(std::function<bool()> poll, Duration interval = Duration::max());
    // Under a virtual clock, whether virtual time may pass no faster than real time (see
    // above). No effect on a real clock. Loop thread only.
    void setRealTimePacing(bool paced);

    // One pass; true when it ran at least one task, timer or delayed call. With
    // Wait::forSource it waits (see above) until a pass has run something.
    bool runOnce(Wait wait = Wait::none);
    // Runs passes until `done` holds (checked before the first pass and after each) or the
    // timeout has passed on the current clock (a pass at the deadline still runs); returns
    // `done`'s last answer.
    bool runUntil(const std::function<bool()>& done, Duration timeout);
    // Runs everything that falls due within the span; ends with the clock at least
    // `span` later (under the virtual clock: exactly).
    void runFor(Duration span);

    // Drops every queued task, timer and delayed call without running them, a blocked timer
    // whose callback is running included (test isolation).
    void discardAll();

  private:
    struct Scheduled {
        Duration due;
        uint64_t order;  // creation order, kept across the ticks of a repeating timer
        std::shared_ptr<RunLoopTimerState> state;
    };
    struct FiresLater {
        bool operator()(const Scheduled& a, const Scheduled& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };

    bool runPass();
    bool runTasks();
    // Fires the timers due at `now` and made before the pass began (order below `madeBefore`).
    bool runDueTimers(Duration now, uint64_t madeBefore);
    // Takes the next due timer made before `madeBefore` (its due time and order into `taken`),
    // or null; dead entries on the way go into `dropped`.
    std::shared_ptr<RunLoopTimerState> takeDueLocked(
        Duration now, uint64_t madeBefore, Scheduled& taken,
        std::vector<std::shared_ptr<RunLoopTimerState>>& dropped);
    void scheduleLocked(Duration due, uint64_t order, std::shared_ptr<RunLoopTimerState> state);
    Duration nextDueLocked(std::vector<std::shared_ptr<RunLoopTimerState>>& dropped);
    // Blocks until a post, the next timer or the deadline; under the virtual clock moves time
    // instead. Returns the real time it spent waiting under the virtual clock.
    Duration waitForWork(Duration deadline);
    void addTimer(Duration delay, std::shared_ptr<RunLoopTimerState> state);

    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::deque<Task> posted_;          // guarded by mutex_
    std::vector<Scheduled> schedule_;  // heap by FiresLater, guarded by mutex_
    uint64_t nextOrder_ = 0;           // guarded by mutex_
    uint64_t discards_ = 0;            // discardAll calls, guarded by mutex_
    std::deque<Task> ready_;           // the running passes' snapshot; loop thread only
    std::function<bool()> poll_;       // loop thread only
    Duration pollInterval_ = Duration::max();  // loop thread only
    // Real-time pacing (loop thread only): the real and virtual instants of the last jump.
    struct PaceMark {
        std::chrono::steady_clock::time_point real;
        Duration virtualTime;
    };
    bool paced_ = false;
    std::optional<PaceMark> paceMark_;
};

}  // namespace platform
