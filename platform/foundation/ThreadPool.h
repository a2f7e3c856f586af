// A fixed set of worker threads that run queued tasks concurrently, oldest first. The
// process has one global pool for background work (uploads, heartbeats, installs).
// Tasks queued here count as outside work (OutsideWork.h) until they have run.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/TaskQueue.h"

namespace platform {

class ThreadPool final : public TaskQueue {
  public:
    static constexpr int kGlobalThreads = 4;

    ThreadPool(std::string label, int threads);
    // Runs what is already queued, then stops the workers.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The global pool ("global", kGlobalThreads workers), never destroyed.
    static ThreadPool& global();

    void async(Task task) override;

    int threadCount() const { return static_cast<int>(workers_.size()); }

  private:
    struct Item {
        Task task;
        OutsideWork work;
    };

    void workerLoop();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::deque<Item> items_;  // guarded by mutex_
    bool stopping_ = false;   // guarded by mutex_
    std::vector<std::thread> workers_;
};

}  // namespace platform
