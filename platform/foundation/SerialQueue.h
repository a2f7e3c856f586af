// A serial queue: one worker thread that runs the queue's tasks one at a time, in the
// order they were queued. `async` returns at once; `sync` waits until its task has run
// and hands back any exception the task threw. Tasks queued here count as outside work
// (OutsideWork.h) until they have run.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/TaskQueue.h"

namespace platform {

class SerialQueue final : public TaskQueue {
  public:
    // The label names the worker thread (its first 15 bytes, as the system allows).
    explicit SerialQueue(std::string label);
    // Runs what is already queued, then stops the worker.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task) override;
    // Runs the task on the queue after everything queued before it, and waits. Called
    // from the queue's own worker it runs the task at once instead of waiting for itself.
    void sync(const Task& task);

    const std::string& label() const { return shared_->label; }
    // True on this queue's worker thread.
    bool isCurrent() const;

  private:
    struct Item {
        Task task;
        OutsideWork work;
    };
    // Shared with the worker, which may outlive the queue object when a task of its own
    // destroys it.
    struct Shared {
        std::string label;
        std::mutex mutex;
        std::condition_variable wakeup;
        std::deque<Item> items;  // guarded by mutex
        bool stopping = false;   // guarded by mutex
    };

    static void workerLoop(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

// Runs tasks and logs, rather than lets escape, what they throw; shared by the queues.
void runQueuedTask(const Task& task, const std::string& queueLabel);
// Names the calling thread (the first 15 bytes of the name).
void nameCurrentThread(const std::string& name);

}  // namespace platform
