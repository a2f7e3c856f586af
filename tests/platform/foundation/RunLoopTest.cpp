/*
 * Tests RunLoop, which runs posted tasks, timers and delayed calls keyed by a PerformTarget and a
 * name. Most tests run under a VirtualClock, so waiting costs no real time and the clock jumps to
 * the next due timer when nothing else can run. A pass runs the poll first, then the tasks that
 * were queued when the pass began, then the due timers. runOnce, runFor and runUntil drive these
 * passes and can be nested inside a task. The fixture installs its virtual clock before building
 * its loop and logs each fired callback with its virtual millisecond. The RunLoopThreads tests use
 * the real clock to check posts and timers coming from other threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/VirtualClock.h"
#include "tests/platform/foundation/Waits.h"

namespace {

using namespace std::chrono_literals;
using platform::Duration;
using platform::PerformTarget;
using platform::RunLoop;
using platform::Timer;

// What fired, at which virtual time.
struct Event {
    std::string name;
    int64_t atMillis;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of events.
    bool operator==(const Event&) const = default;
};

// gtest uses this to print a mismatched event as name@millis.
std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << event.name << "@" << event.atMillis;
}

// A run loop of its own under a virtual clock, and a log of what fired when.
class RunLoopTest : public ::testing::Test {
  protected:
    int64_t nowMillis() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count();
    }
    // The returned task reads the clock when it runs, not when it is scheduled, so the log shows
    // the actual firing time.
    platform::Task record(std::string name) {
        return [this, name] { events.push_back({name, nowMillis()}); };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& event : events)
            result.push_back(event.name);
        return result;
    }

    // Member order matters. clock is built first, useVirtualTime installs it before loop is
    // constructed, and destruction in reverse order removes the loop before the override is
    // lifted.
    platform::VirtualClock clock;
    platform::ClockOverride useVirtualTime{clock};
    RunLoop loop;
    std::vector<Event> events;
};

// At 3000 ms, a, the ticker and c are all due. They fire in the order they were created: a, tick,
// c.
TEST_F(RunLoopTest, TimersFireInDueThenCreationOrderAtTheirExactVirtualTimes) {
    int64_t startWall = clock.wallMillis();
    loop.scheduleTimer(3s, false, record("a"));
    Timer ticker = loop.scheduleTimer(1s, true, record("tick"));
    loop.scheduleTimer(3s, false, record("c"));
    loop.scheduleTimer(2700s, false, record("late"));
    loop.scheduleTimer(1500ms, false, record("half"));

    loop.runFor(5s);
    std::vector<Event> expected = {{"tick", 1000}, {"half", 1500}, {"tick", 2000}, {"a", 3000},
                                   {"tick", 3000}, {"c", 3000},    {"tick", 4000}, {"tick", 5000}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(nowMillis(), 5000);

    ticker.cancel();
    EXPECT_FALSE(ticker.isActive());
    events.clear();
    // Time goes from 5000 to 2,705,000 ms. late fires at 2,700,000, and the cancelled ticker adds
    // nothing.
    loop.runFor(2700s);
    EXPECT_EQ(events, (std::vector<Event>{{"late", 2'700'000}}));
    EXPECT_EQ(nowMillis(), 2'705'000);
    EXPECT_EQ(clock.wallMillis(), startWall + 2'705'000);  // wall time moved in step
}

TEST_F(RunLoopTest, RepeatingTimerThatMissedTicksFiresOnceThenKeepsItsPhase) {
    struct Case {
        Duration jump;
        int firesAtOnce;
        int64_t nextTickMillis;
    };
    // Each case jumps the clock without turning the loop. A single runOnce then fires the timer at
    // most once, and the next tick stays on the 1 s grid. For example, a 5500 ms jump misses the
    // ticks from 1000 to 5000, fires once, and the next tick is at 6000, not 6500.
    const Case cases[] = {
        {999ms, 0, 1000},   // not due yet
        {1000ms, 1, 2000},  // due exactly
        {3000ms, 1, 4000},  // three ticks missed, one landing on the jump
        {5500ms, 1, 6000},  // five missed
        {60s, 1, 61000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(c.jump).count()));
        platform::VirtualClock caseClock;
        platform::ClockOverride use(caseClock);
        RunLoop caseLoop;
        int fired = 0;
        caseLoop.scheduleTimer(1s, true, [&] { ++fired; });
        caseClock.advance(c.jump);  // the loop was not turned meanwhile (a long frame, a stall)
        caseLoop.runOnce();
        EXPECT_EQ(fired, c.firesAtOnce);
        int before = fired;
        // runUntil moves virtual time on to the next tick, which is then read back as the phase
        // check.
        ASSERT_TRUE(caseLoop.runUntil([&] { return fired > before; }, 10s));
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(caseClock.now()).count(),
                  c.nextTickMillis);
    }
}

TEST_F(RunLoopTest, OutOfRangeIntervalsAreClampedNotFatal) {
    struct Case {
        const char* name;
        Duration interval;
        bool repeats;
        int firesWithinOneMillisecond;
    };
    // A 0 s or negative repeat counts as 0.1 ms, which gives 10 fires in 1 ms. A negative one-shot
    // fires at once. Duration::max() and 1e300 seconds never come due, and neither makes the loop
    // fail.
    const Case cases[] = {
        {"negative one-shot fires at once", -5s, false, 1},
        {"zero repeat counts as 0.1 ms", 0s, true, 10},
        {"negative repeat counts as 0.1 ms", -1s, true, 10},
        {"endless repeat never fires", Duration::max(), true, 0},
        {"endless one-shot never fires", platform::fromSeconds(1e300), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        Timer timer = loop.scheduleTimer(c.interval, c.repeats, [&] { ++fired; });
        loop.runFor(1ms);
        // All cases share the fixture's loop, so each timer is cancelled before the next case
        // starts.
        timer.cancel();
        EXPECT_EQ(fired, c.firesWithinOneMillisecond);
    }
}

TEST_F(RunLoopTest, DelayedCallsAreCancelledByTargetAndKey) {
    struct Receiver {
        PerformTarget target;
    };
    enum class Action {
        none,
        cancelTarget,
        cancelFadeKey,
        cancelOtherTarget,
        destroyTarget,
        cancelThenAgain
    };
    struct Case {
        const char* name;
        Action action;
        std::vector<std::string> fired;
    };
    // Both calls are scheduled at 0 and the action comes at 1 s. The 120 s run then covers fade at
    // 3.8 s and finish at 60 s.
    const Case cases[] = {
        {"untouched", Action::none, {"fade", "finish"}},
        {"cancelled by target", Action::cancelTarget, {}},
        {"cancelled by key", Action::cancelFadeKey, {"finish"}},
        {"another target cancelled", Action::cancelOtherTarget, {"fade", "finish"}},
        {"target destroyed", Action::destroyTarget, {}},
        {"cancelled then scheduled again", Action::cancelThenAgain, {"fade again", "finish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The receiver is on the heap so that destroyTarget can end its PerformTarget, and with it
        // every call still pending for that target.
        auto receiver = std::make_unique<Receiver>();
        Receiver other;
        loop.performAfter(receiver->target, "fade", 3800ms, record("fade"));
        loop.performAfter(receiver->target, "finish", 60s, record("finish"));
        // other uses the same key "fade", so cancelling by target must not reach receiver's calls.
        loop.performAfter(other.target, "fade", 10s, [] {});
        loop.runFor(1s);
        switch (c.action) {
            case Action::none:
                break;
            case Action::cancelTarget:
                loop.cancelPerforms(receiver->target);
                break;
            case Action::cancelFadeKey:
                loop.cancelPerforms(receiver->target, "fade");
                break;
            case Action::cancelOtherTarget:
                loop.cancelPerforms(other.target);
                break;
            case Action::destroyTarget:
                receiver.reset();
                break;
            case Action::cancelThenAgain:
                loop.cancelPerforms(receiver->target, "fade");
                // The new fade is due 2 s after the 1 s mark, at 3 s of virtual time.
                loop.performAfter(receiver->target, "fade", 2s, record("fade again"));
                break;
        }
        loop.runFor(120s);
        EXPECT_EQ(names(), c.fired);
    }
}

TEST_F(RunLoopTest, TargetDestroyedByAnEarlierCallInTheSamePassNeverFires) {
    struct Receiver {
        PerformTarget target;
    };
    auto banner = std::make_unique<Receiver>();
    PerformTarget sequencer;
    // replace, fadeOut and the timer are all due at 1 s. replace runs first and destroys banner,
    // so fadeOut, already due in the same pass, must be skipped.
    loop.performAfter(sequencer, "replace", 1s, [&] { banner.reset(); });
    loop.performAfter(banner->target, "fadeOut", 1s, record("fadeOut"));
    Timer sameTime = loop.scheduleTimer(1s, false, [&] {
        loop.cancelPerforms(sequencer);  // nothing left to cancel: it already ran
        events.push_back({"timer", nowMillis()});
    });
    loop.runFor(2s);
    EXPECT_EQ(names(), (std::vector<std::string>{"timer"}));
    EXPECT_EQ(banner, nullptr);
}

TEST_F(RunLoopTest, TimerCancelledByAnEarlierTimerOfTheSamePassDoesNotFire) {
    Timer second;
    // Both timers are due at 1 s. The first cancels the second before it runs, so the second must
    // not fire even though it was already due in that pass.
    loop.scheduleTimer(1s, false, [&] {
        events.push_back({"first", nowMillis()});
        second.cancel();
    });
    second = loop.scheduleTimer(1s, false, record("second"));
    loop.runFor(5s);
    EXPECT_EQ(names(), (std::vector<std::string>{"first"}));
}

TEST_F(RunLoopTest, PassRunsTheQueuedSnapshotThenDueTimers) {
    loop.scheduleTimer(0s, false, [&] {
        events.push_back({"timer", nowMillis()});
        loop.post(record("posted by timer"));
    });
    loop.post([&] {
        events.push_back({"task 1", nowMillis()});
        loop.post(record("posted by task"));
        loop.scheduleTimer(0s, false, record("timer made by task"));
    });
    loop.post(record("task 2"));

    // First pass: the three tasks queued at the start, then the 0 s timer. Anything posted or
    // scheduled during the pass waits for the next pass. runOnce returns true when it ran
    // something.
    EXPECT_TRUE(loop.runOnce());
    EXPECT_EQ(names(), (std::vector<std::string>{"task 1", "task 2", "timer"}));
    events.clear();
    EXPECT_TRUE(loop.runOnce());
    EXPECT_EQ(names(), (std::vector<std::string>{"posted by task", "posted by timer", "timer made by task"}));
    EXPECT_FALSE(loop.runOnce());
    EXPECT_EQ(nowMillis(), 0);  // a pass without waiting never moves time
}

TEST_F(RunLoopTest, ThePollRunsFirstInEveryPassAndCountsWhenItDidSomething) {
    bool pollDidSomething = false;
    loop.setPoll([&] {
        events.push_back({"poll", nowMillis()});
        return pollDidSomething;
    });
    loop.post(record("task"));
    EXPECT_TRUE(loop.runOnce());
    EXPECT_EQ(names(), (std::vector<std::string>{"poll", "task"}));
    EXPECT_FALSE(loop.runOnce());  // polled, nothing done
    pollDidSomething = true;
    EXPECT_TRUE(loop.runOnce());
    // The log now holds poll, task, poll, poll.
    EXPECT_EQ(events.size(), 4u);

    // A poll may take itself away.
    loop.setPoll([&] {
        events.push_back({"last poll", nowMillis()});
        loop.setPoll({});
        return false;
    });
    loop.runOnce();
    loop.runOnce();
    EXPECT_EQ(names().back(), "last poll");
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(RunLoopTest, NestedBlockingRunOnceEndsWhenATimerFires) {
    bool nestedRan = false;
    bool timerFired = false;
    loop.post([&] {
        loop.scheduleTimer(2s, false, [&] { timerFired = true; });
        // Nothing else to run: virtual time moves to the timer, which ends the wait.
        nestedRan = loop.runOnce(RunLoop::Wait::forSource);
    });
    loop.runOnce();
    EXPECT_TRUE(nestedRan);
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(nowMillis(), 2000);
}

TEST_F(RunLoopTest, NestedWaitRunsTheTasksQueuedBehindIt) {
    bool stateChanged = false;
    bool waitSucceeded = false;
    // The nested runUntil must run the next task from the outer pass's snapshot, or stateChanged
    // never turns true. That task can run at once, so time stays at 0.
    loop.post([&] { waitSucceeded = loop.runUntil([&] { return stateChanged; }, 10s); });
    loop.post([&] { stateChanged = true; });  // queued behind the waiting task, in the same snapshot
    loop.runOnce();
    EXPECT_TRUE(waitSucceeded);
    EXPECT_EQ(nowMillis(), 0);
}

TEST_F(RunLoopTest, BlockedTimerNeverFiresInsideItsOwnCallbacksNestedPasses) {
    struct Case {
        RunLoop::Reentry reentry;
        int nestedFires;
        int64_t nextFireMillis;
    };
    // Frames every 16 ms; the first frame waits until a state change at 100 ms.
    const Case cases[] = {
        {RunLoop::Reentry::allowed, 5, 112},  // 32, 48, 64, 80, 96 inside the wait
        {RunLoop::Reentry::blocked, 0, 112},  // none inside; the phase is kept afterwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reentry == RunLoop::Reentry::blocked ? "blocked" : "allowed");
        platform::VirtualClock caseClock;
        platform::ClockOverride use(caseClock);
        RunLoop caseLoop;
        int depth = 0;
        int nestedFires = 0;
        std::vector<int64_t> fireTimes;
        bool stateChanged = false;
        // This timer at 100 ms ends the wait inside the first frame.
        caseLoop.scheduleTimer(100ms, false, [&] { stateChanged = true; });
        // The first frame fires at 16 ms and waits inside its callback until 100 ms. If reentry is
        // allowed, the nested passes fire it at 32 to 96. If blocked, it stays quiet. Either way
        // the next fire keeps the 16 ms grid and lands at 112.
        caseLoop.scheduleTimer(
            16ms, true,
            [&] {
                fireTimes.push_back(
                    std::chrono::duration_cast<std::chrono::milliseconds>(caseClock.now()).count());
                if (depth > 0) ++nestedFires;
                // Only the first fire nests a wait. Later fires just log their time.
                if (fireTimes.size() > 1) return;
                ++depth;
                EXPECT_TRUE(caseLoop.runUntil([&] { return stateChanged; }, 1s));
                --depth;
            },
            c.reentry);
        // Runs until the outer wait has returned and one more fire has come after it.
        caseLoop.runUntil([&] { return depth == 0 && fireTimes.size() == size_t(c.nestedFires) + 2; }, 1s);
        EXPECT_EQ(nestedFires, c.nestedFires);
        ASSERT_EQ(fireTimes.size(), size_t(c.nestedFires) + 2);
        EXPECT_EQ(fireTimes.back(), c.nextFireMillis);
    }
}

TEST_F(RunLoopTest, OutsideWorkInFlightHoldsVirtualTime) {
    bool timerFired = false;
    loop.scheduleTimer(10s, false, [&] { timerFired = true; });
    {
        platform::ConsoleCapture capture;
        platform::OutsideWork request;
        // The loop waits for the request in real time, and gives up after the timeout.
        EXPECT_FALSE(loop.runUntil([&] { return timerFired; }, 20ms));
        EXPECT_EQ(nowMillis(), 0);
        EXPECT_TRUE(capture.contains("outside work still in flight"));
    }
    // With the request gone, the 10 s to the timer pass as virtual time.
    EXPECT_TRUE(loop.runUntil([&] { return timerFired; }, 60s));
    EXPECT_EQ(nowMillis(), 10'000);
}

TEST_F(RunLoopTest, PacedVirtualTimePassesNoFasterThanRealTime) {
    // A frame timer at 60 a second: unpaced, a tenth of a second of it takes no real time.
    int frames = 0;
    // With 16667 µs frames, 100 ms holds frames at 16.667 to 83.335 ms, which is 5. A sixth would
    // fall at 100.002 ms.
    loop.scheduleTimer(std::chrono::microseconds(16667), true, [&] { ++frames; });
    auto started = std::chrono::steady_clock::now();
    loop.runFor(100ms);
    EXPECT_EQ(frames, 5);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 90ms);

    // Paced, it takes as long as it says, with the same frames at the same virtual times.
    loop.setRealTimePacing(true);
    started = std::chrono::steady_clock::now();
    loop.runFor(100ms);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 80ms);
    // At 200 ms, the eleventh frame is at 183.337 ms and the twelfth would be at 200.004 ms, so
    // the count is 11.
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(nowMillis(), 200);

    // Held still by outside work, it does not race to catch up afterwards.
    {
        platform::ConsoleCapture capture;
        platform::OutsideWork request;
        loop.runUntil([] { return false; }, 50ms);
    }
    started = std::chrono::steady_clock::now();
    // After being held for 50 ms, the next 50 ms of virtual time still takes at least 35 ms of
    // real time. Pacing does not use up the held time by running ahead.
    loop.runFor(50ms);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 35ms);
    loop.setRealTimePacing(false);
}

TEST_F(RunLoopTest, APollSetWithAnIntervalIsPolledAtLeastThatOften) {
    // On the real clock, with nothing due for a second, a poll with an interval of 2 ms still
    // runs many times in 50 ms of real waiting.
    platform::ClockOverride realTime(platform::SystemClock::instance());
    int polls = 0;
    // The comma expression counts the call and then returns false, meaning the poll did nothing.
    loop.setPoll([&] { return ++polls, false; }, 2ms);
    loop.scheduleTimer(1s, false, [] {});
    loop.runUntil([] { return false; }, 50ms);
    // The poll is cleared here because the loop is a fixture member that outlives polls, which the
    // poll captures by reference.
    loop.setPoll({});
    EXPECT_GT(polls, 5);
}

TEST_F(RunLoopTest, QueuedWorkPostingBackIsAwaitedBeforeTimeJumps) {
    platform::SerialQueue queue("test queue");
    bool timerFired = false;
    bool replied = false;
    loop.scheduleTimer(10s, false, [&] { timerFired = true; });
    // The task on the other queue posts back to the loop. The loop waits for that reply before
    // jumping virtual time, so the 10 s timer does not fire and time stays at 0.
    queue.async([&] { loop.post([&] { replied = true; }); });
    EXPECT_TRUE(loop.runUntil([&] { return replied; }, 60s));
    EXPECT_FALSE(timerFired);
    EXPECT_EQ(nowMillis(), 0);
}

TEST_F(RunLoopTest, FailingTaskIsLoggedAndTheLoopGoesOn) {
    platform::ConsoleCapture capture;
    loop.post([] { throw std::runtime_error("bad page"); });
    loop.post(record("after"));
    // This timer repeats and throws every second. Each failure is logged and the loop keeps
    // running.
    loop.scheduleTimer(1s, true, [] { throw std::runtime_error("bad tick"); });
    loop.runFor(2s);
    EXPECT_EQ(names(), (std::vector<std::string>{"after"}));
    EXPECT_TRUE(capture.contains("run loop: a task failed: bad page"));
    EXPECT_TRUE(capture.contains("run loop: a task failed: bad tick"));
}

TEST_F(RunLoopTest, MemoryRunningOutInATaskLeavesThePass) {
    platform::ConsoleCapture capture;
    loop.post([] { throw std::bad_alloc(); });
    loop.post(record("after"));
    // bad_alloc is not caught and logged like other failures. It leaves runOnce, and the task
    // behind it stays queued.
    EXPECT_THROW(loop.runOnce(RunLoop::Wait::none), std::bad_alloc);
    EXPECT_FALSE(capture.contains("a task failed"));
    loop.runOnce(RunLoop::Wait::none);
    EXPECT_EQ(names(), (std::vector<std::string>{"after"})) << "the rest runs in the next pass";
}

TEST_F(RunLoopTest, DiscardAllDropsEverythingPending) {
    PerformTarget target;
    loop.post(record("task"));
    Timer timer = loop.scheduleTimer(1s, true, record("timer"));
    loop.performAfter(target, "call", 1s, record("perform"));
    // discardAll drops the queued task, the repeating timer and the delayed call alike, and marks
    // the timer inactive.
    loop.discardAll();
    EXPECT_FALSE(timer.isActive());
    loop.runFor(5s);
    EXPECT_TRUE(events.empty());

    // A blocked timer is off the schedule while it runs; discarding from inside it still counts.
    int frames = 0;
    // The first fire calls discardAll. Even though the blocked timer is off the schedule while it
    // runs, it is not put back afterwards, so frames stays at 1.
    Timer frame = loop.scheduleTimer(
        1s, true,
        [&] {
            ++frames;
            loop.discardAll();
        },
        RunLoop::Reentry::blocked);
    loop.runFor(5s);
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(frame.isActive());
}

// Posts from other threads: each thread's tasks run in the order it posted them, and a
// waiting loop wakes for them. Real clock.
TEST(RunLoopThreads, PostsFromSeveralThreadsRunInFifoOrderPerThread) {
    constexpr int kThreads = 4;
    constexpr int kPostsEach = 500;
    RunLoop loop;
    std::vector<std::vector<int>> seen(kThreads);
    int total = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPostsEach; ++i) {
                loop.post([&, t, i] {
                    seen[t].push_back(i);
                    ++total;
                });
            }
        });
    }
    // The four threads' posts interleave in any order, but each thread's own values must come out
    // as 0 to 499 in sequence.
    EXPECT_TRUE(loop.runUntil([&] { return total == kThreads * kPostsEach; }, testing_support::kGiveUp));
    for (auto& poster : posters)
        poster.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPostsEach));
        for (int i = 0; i < kPostsEach; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(RunLoopThreads, BlockingRunOnceWakesForAPostFromAnotherThread) {
    RunLoop loop;
    std::atomic<bool> ran{false};
    std::thread poster([&] { loop.post([&] { ran = true; }); });
    // The loop blocks with nothing queued until the post from the other thread wakes it.
    EXPECT_TRUE(loop.runOnce(RunLoop::Wait::forSource));
    EXPECT_TRUE(ran);
    poster.join();
    // Wait::none returns false at once when there is nothing to run.
    EXPECT_FALSE(loop.runOnce(RunLoop::Wait::none));
}

TEST(RunLoopThreads, TimerScheduledFromAnotherThreadWakesAWaitingLoop) {
    RunLoop loop;
    std::atomic<bool> fired{false};
    // Without a wake-up, the loop would sleep until this timer an hour away.
    Timer farAway = loop.scheduleTimer(1h, false, [] {});
    std::thread scheduler([&] { loop.scheduleTimer(0s, false, [&] { fired = true; }); });
    // The loop is asleep until the far timer; the new one must cut that short.
    EXPECT_TRUE(loop.runUntil([&] { return fired.load(); }, testing_support::kGiveUp));
    scheduler.join();
    farAway.cancel();
}

// A loop may go as soon as its owner has run what another thread posted or scheduled, while
// that thread is still on its way out of the call (ThreadSanitizer's build sees a wake-up still
// under way in a destroyed loop).
TEST(RunLoopThreads, ALoopMayBeDestroyedOnceItsOwnerRanWhatWasPosted) {
    // 2000 rounds alternate between post and scheduleTimer. Each loop is destroyed as soon as the
    // callback has run, while the other thread may still be inside that call.
    constexpr int kRounds = 2000;
    std::vector<std::thread> posters;
    for (int round = 0; round < kRounds; ++round) {
        auto loop = std::make_unique<RunLoop>();
        std::atomic<bool> ran{false};
        const bool timer = round % 2 == 1;
        // The thread holds a reference to the loop object, which is reset soon after the callback
        // runs.
        posters.emplace_back([&loop = *loop, &ran, timer] {
            if (timer) {
                loop.scheduleTimer(0s, false, [&ran] { ran = true; });
            } else {
                loop.post([&ran] { ran = true; });
            }
        });
        ASSERT_TRUE(loop->runUntil([&] { return ran.load(); }, testing_support::kGiveUp));
        loop.reset();
    }
    for (auto& poster : posters)
        poster.join();
}

TEST(RunLoopThreads, MainLoopTakesPostsFromAnyQueue) {
    RunLoop& main = RunLoop::main();
    platform::SerialQueue queue("poster");
    std::thread::id ranOn;
    queue.async([&] { main.post([&] { ranOn = std::this_thread::get_id(); }); });
    // The post comes from the queue's worker thread but must run on the thread that turns the main
    // loop.
    EXPECT_TRUE(main.runUntil([&] { return ranOn != std::thread::id(); }, testing_support::kGiveUp));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // Whatever is still pending on the main loop is discarded before the test ends.
    main.discardAll();
}

}  // namespace
