// A fixed pool of worker threads.
#include "platform/foundation/ThreadPool.h"

#include <algorithm>
#include <optional>

#include "platform/foundation/SerialQueue.h"

namespace platform {

ThreadPool::ThreadPool(std::string label, int threads) : label_(std::move(label)) {
    // A requested count of zero or less still gets one worker.
    int count = std::max(threads, 1);
    workers_.reserve(count);
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeup_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

ThreadPool& ThreadPool::global() {
    // Never destroyed: its tasks may still run while the process exits.
    static ThreadPool* pool = new ThreadPool("global", kGlobalThreads);
    return *pool;
}

void ThreadPool::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(Item{std::move(task), OutsideWork()});
    }
    wakeup_.notify_one();
}

void ThreadPool::workerLoop() {
    nameCurrentThread(label_);
    for (;;) {
        // The item, and the OutsideWork inside it, lives until its task has run and is destroyed
        // at the end of each pass.
        std::optional<Item> item;
        {
            std::unique_lock lock(mutex_);
            wakeup_.wait(lock, [this] { return stopping_ || !items_.empty(); });
            // A worker returns only when stopping_ is set and items_ is empty, so every queued
            // task runs before the destructor's joins finish.
            if (items_.empty()) return;
            item.emplace(std::move(items_.front()));
            items_.pop_front();
        }
        runQueuedTask(item->task, label_);
    }
}

}  // namespace platform
