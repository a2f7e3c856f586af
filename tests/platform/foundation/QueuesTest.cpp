/*
 * Tests the task queues: a SerialQueue that runs one task at a time in order on its own worker, a
 * ThreadPool that runs tasks at once on several threads, and a TaskGroup that counts work spread
 * over queues and reports when it drains. async returns before its task runs, so each test waits
 * on something before checking results: a sync call, a promise, a destructor or a group wait.
 * ConsoleCapture collects what the queues log when a task throws. VirtualClock with ClockOverride
 * lets a group wait reach its timeout with no real delay.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/TaskGroup.h"
#include "platform/foundation/ThreadPool.h"
#include "platform/foundation/VirtualClock.h"
#include "tests/platform/foundation/Waits.h"

namespace {

using namespace std::chrono_literals;
using platform::RunLoop;
using platform::SerialQueue;
using platform::TaskGroup;
using platform::ThreadPool;

TEST(SerialQueue, RunsTasksOneAtATimeInQueuedOrder) {
    SerialQueue queue("serial order");
    std::vector<int> order;  // touched only on the worker
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    // 1000 tasks give plenty of chances to catch two tasks overlapping. running counts tasks
    // inside the body, so a nonzero value on entry means another task was still running.
    for (int i = 0; i < 1000; ++i) {
        queue.async([&, i] {
            if (running.fetch_add(1) != 0) ++overlaps;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    std::vector<int> seen;
    queue.sync([&] { seen = order; });  // runs after everything queued before it
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(seen[i], i);
    EXPECT_EQ(overlaps, 0);
}

TEST(SerialQueue, SyncHandsBackTheTasksExceptionAndRunsInlineFromItsOwnWorker) {
    SerialQueue queue("serial sync");
    // sync rethrows the task's own exception in the calling thread.
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("statement failed"); }), std::runtime_error);

    bool innerRan = false;
    bool onWorker = false;
    // The outer sync runs on the worker. The inner sync is issued from that same worker, so it has
    // to run inline instead of queueing behind the task that is waiting for it.
    queue.sync([&] {
        queue.sync([&] { innerRan = true; });  // would wait for itself for ever
        onWorker = queue.isCurrent();
    });
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(onWorker);
    // The test thread is not the queue's worker once no task of the queue is running on it.
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, FailingAsyncTaskIsLoggedAndTheQueueGoesOn) {
    platform::ConsoleCapture capture;
    SerialQueue queue("serial fail");
    bool after = false;
    // The failure is logged under the queue's label and never reaches the caller of async. The
    // sync after it still runs, so the worker carries on.
    queue.async([] { throw std::runtime_error("upload failed"); });
    queue.sync([&] { after = true; });
    EXPECT_TRUE(after);
    EXPECT_TRUE(capture.contains("queue serial fail: a task failed: upload failed"));
}

TEST(SerialQueue, DestructionRunsWhatIsQueuedFirst) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue("serial drain");
        // Leaving the block destroys the queue. ran must reach 100 by then, which shows the
        // destructor runs the queued tasks rather than dropping them.
        for (int i = 0; i < 100; ++i)
            queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 100);
}

TEST(SerialQueue, TaskMayDestroyItsOwnQueue) {
    auto queue = std::make_unique<SerialQueue>("serial self");
    std::promise<void> queued;
    std::shared_future<void> queuedDone = queued.get_future().share();
    std::promise<void> finished;
    std::future<void> finishedDone = finished.get_future();
    bool laterTaskRan = false;
    // The first task blocks until both tasks are queued. After that the test thread no longer
    // touches the queue, so the worker can reset the unique_ptr that owns it.
    queue->async([&, queuedDone] {
        queuedDone.wait();  // the test no longer touches the queue
        queue.reset();
    });
    queue->async([&] {
        laterTaskRan = true;  // queued before the queue went away, so it still runs
        finished.set_value();
    });
    queued.set_value();
    ASSERT_EQ(finishedDone.wait_for(testing_support::kGiveUp), std::future_status::ready);
    EXPECT_TRUE(laterTaskRan);
}

TEST(ThreadPool, RunsTasksConcurrentlyOnItsThreads) {
    constexpr int kThreads = 4;
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    std::atomic<int> metEveryone{0};
    {
        ThreadPool pool("pool test", kThreads);
        EXPECT_EQ(pool.threadCount(), kThreads);
        for (int i = 0; i < kThreads; ++i) {
            // Each task raises started under the mutex and then waits until all kThreads have
            // started. With fewer threads running at once, some waits run out at kGiveUp and
            // metEveryone falls short of kThreads.
            pool.async([&] {
                std::unique_lock lock(mutex);
                ++started;
                allStarted.notify_all();
                // Only possible when every task runs at the same time.
                if (allStarted.wait_for(lock, testing_support::kGiveUp, [&] { return started == kThreads; }))
                    ++metEveryone;
            });
        }
    }  // the destructor waits for the tasks
    EXPECT_EQ(metEveryone, kThreads);
}

TEST(TaskGroup, NotifyRunsOnTheChosenQueueWhenTheLastTaskLeaves) {
    RunLoop loop;
    TaskGroup group;
    std::atomic<int> done{0};
    int doneWhenNotified = -1;
    std::thread::id notifiedOn;
    SerialQueue serial("group serial");
    // Even i goes to the global pool and odd i to the serial queue, 10 each, so the group counts
    // work on two kinds of queue.
    for (int i = 0; i < 20; ++i)
        group.async(i % 2 == 0 ? static_cast<platform::TaskQueue&>(ThreadPool::global())
                               : static_cast<platform::TaskQueue&>(serial),
                    [&] { ++done; });
    // The callback is posted to loop once nothing is pending, so it must see done at 20 and run on
    // the thread that turns the loop.
    group.notify(loop, [&] {
        doneWhenNotified = done;
        notifiedOn = std::this_thread::get_id();
    });
    EXPECT_TRUE(loop.runUntil([&] { return doneWhenNotified != -1; }, testing_support::kGiveUp));
    EXPECT_EQ(doneWhenNotified, 20);
    EXPECT_EQ(notifiedOn, std::this_thread::get_id());
    EXPECT_EQ(group.pending(), 0);

    // Registered on an empty group: queued at once, and each registration fires once.
    int notified = 0;
    // The group is already empty, so this callback is queued at once and fires on the first
    // runOnce. The later enter and leave empty the group again, but the callback does not fire a
    // second time, so notified stays 1.
    group.notify(loop, [&] { ++notified; });
    loop.runOnce();
    group.enter();
    group.leave();
    loop.runOnce();
    EXPECT_EQ(notified, 1);
}

TEST(TaskGroup, WaitReturnsWhenEmptyAndAThrowingTaskStillLeaves) {
    platform::ConsoleCapture capture;
    TaskGroup group;
    std::atomic<int> done{0};
    for (int i = 0; i < 8; ++i)
        group.async(ThreadPool::global(), [&] { ++done; });
    // The throwing task must still leave the group. Otherwise wait would run the full 30 s and
    // pending would stay at 1.
    group.async(ThreadPool::global(), [] { throw std::runtime_error("log file missing"); });
    EXPECT_TRUE(group.wait(30s));
    EXPECT_EQ(done, 8);
    EXPECT_EQ(group.pending(), 0);
}

TEST(TaskGroup, WaitTimesOutOnTheCurrentClockAndUnmatchedLeaveIsRefused) {
    platform::VirtualClock clock;
    platform::ClockOverride use(clock);
    TaskGroup group;
    group.enter();  // work that never leaves
    std::atomic<bool> finished{false};
    bool result = true;
    // The waiter blocks on the virtual clock. The loop below moves that clock one second at a time
    // until the waiter reports a timeout, so the 5 s limit passes without real sleeping.
    std::thread waiter([&] {
        result = group.wait(5s);
        finished = true;
    });
    while (!finished) {
        clock.advance(1s);
        std::this_thread::yield();
    }
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_GE(clock.now(), 5s);

    // This leave matches the earlier enter, so wait(0s) succeeds at once. The second leave has no
    // enter: it is refused with a log line, and pending stays at 0.
    group.leave();
    EXPECT_TRUE(group.wait(0s));
    platform::ConsoleCapture capture;
    group.leave();
    EXPECT_TRUE(capture.contains("task group: leave without a matching enter"));
    EXPECT_EQ(group.pending(), 0);
}

}  // namespace
