// A serial queue on one worker thread.
#include "platform/foundation/SerialQueue.h"

#include <pthread.h>

#include <exception>
#include <future>
#include <optional>

#include "platform/foundation/Console.h"

namespace platform {

// Catching everything keeps a throwing task from escaping the worker's thread function, which
// would end the process; the worker goes on with the next item.
void runQueuedTask(const Task& task, const std::string& queueLabel) {
    try {
        task();
    } catch (const std::exception& error) {
        Console::logf("queue %s: a task failed: %s", queueLabel.c_str(), error.what());
    } catch (...) {
        Console::logf("queue %s: a task failed with an unknown exception", queueLabel.c_str());
    }
}

void nameCurrentThread(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

SerialQueue::SerialQueue(std::string label) : shared_(std::make_shared<Shared>()) {
    shared_->label = std::move(label);
    // The worker holds its own copy of the shared_ptr, so the Shared state outlives a queue
    // destroyed by one of its own tasks.
    worker_ = std::thread([shared = shared_] { workerLoop(shared); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wakeup.notify_one();
    if (isCurrent()) {
        // Destroyed by one of its own tasks: the worker finishes the queue on its own.
        worker_.detach();
    } else {
        worker_.join();
    }
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->items.push_back(Item{std::move(task), OutsideWork()});
    }
    shared_->wakeup.notify_one();
}

void SerialQueue::sync(const Task& task) {
    // The worker runs one task at a time, so waiting here for a queued task would never end.
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> finished;
    std::future<void> result = finished.get_future();
    // Capturing locals by reference holds because result.get() does not return until this wrapper
    // has set the promise, with a value or the task's exception.
    async([&task, &finished] {
        try {
            task();
            finished.set_value();
        } catch (...) {
            finished.set_exception(std::current_exception());
        }
    });
    result.get();
}

bool SerialQueue::isCurrent() const {
    return worker_.get_id() == std::this_thread::get_id();
}

void SerialQueue::workerLoop(const std::shared_ptr<Shared>& shared) {
    nameCurrentThread(shared->label);
    for (;;) {
        std::optional<Item> item;
        {
            std::unique_lock lock(shared->mutex);
            shared->wakeup.wait(lock, [&] { return shared->stopping || !shared->items.empty(); });
            if (shared->items.empty()) return;  // stopping, and everything queued has run
            // The task is moved out and run with the mutex released, so it and other threads can
            // queue more work meanwhile.
            item.emplace(std::move(shared->items.front()));
            shared->items.pop_front();
        }
        // The item, and with it its OutsideWork, is destroyed only after the task has run, at the
        // end of this iteration.
        runQueuedTask(item->task, shared->label);
    }
}

}  // namespace platform
