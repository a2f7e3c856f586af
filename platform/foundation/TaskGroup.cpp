// Groups of tasks with notify and wait.
#include "platform/foundation/TaskGroup.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/Console.h"

namespace platform {

namespace {

// Under the virtual clock nothing signals when time moves, so a wait with a timeout looks
// at the clock again after this much real time.
constexpr auto kVirtualWaitSlice = std::chrono::milliseconds(2);

}  // namespace

struct TaskGroup::State {
    mutable std::mutex mutex;
    std::condition_variable emptied;
    int count = 0;                                           // guarded by mutex
    std::vector<std::pair<TaskQueue*, Task>> notifications;  // guarded by mutex

    void leave() {
        std::vector<std::pair<TaskQueue*, Task>> due;
        {
            std::lock_guard lock(mutex);
            if (count == 0) {
                Console::log("task group: leave without a matching enter; ignored");
                return;
            }
            if (--count > 0) return;
            due.swap(notifications);
        }
        emptied.notify_all();
        for (auto& [queue, task] : due)
            queue->async(std::move(task));
    }
};

TaskGroup::TaskGroup() : state_(std::make_shared<State>()) {}

void TaskGroup::enter() {
    std::lock_guard lock(state_->mutex);
    ++state_->count;
}

void TaskGroup::leave() {
    state_->leave();
}

void TaskGroup::async(TaskQueue& queue, Task task) {
    enter();
    queue.async([state = state_, task = std::move(task)] {
        // Leaves even when the task throws; the queue reports the exception.
        struct Leaver {
            State& state;
            ~Leaver() { state.leave(); }
        } leaver{*state};
        task();
    });
}

void TaskGroup::notify(TaskQueue& queue, Task task) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->count > 0) {
            state_->notifications.emplace_back(&queue, std::move(task));
            return;
        }
    }
    queue.async(std::move(task));
}

bool TaskGroup::wait(Duration timeout) {
    Clock& clock = Clock::current();
    Duration deadline = clock.now() + std::min(timeout, Duration::max() - clock.now());
    std::unique_lock lock(state_->mutex);
    while (state_->count > 0) {
        Duration now = clock.now();
        if (now >= deadline) return false;
        if (clock.asVirtual() != nullptr) {
            state_->emptied.wait_for(lock, kVirtualWaitSlice);
        } else {
            // In steps, as a wait of centuries would overflow the condition variable's clock.
            state_->emptied.wait_for(lock, std::min(deadline - now, Duration(std::chrono::hours(1))));
        }
    }
    return true;
}

void TaskGroup::wait() {
    std::unique_lock lock(state_->mutex);
    state_->emptied.wait(lock, [this] { return state_->count == 0; });
}

int TaskGroup::pending() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
}

}  // namespace platform
