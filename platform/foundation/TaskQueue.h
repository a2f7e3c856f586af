// What every place that runs tasks offers: the main run loop, serial queues and the
// global pool. Groups and callers that only need "run this there" take a TaskQueue.
#pragma once

#include <functional>

namespace platform {

using Task = std::function<void()>;

class TaskQueue {
  public:
    virtual ~TaskQueue() = default;
    // Queues the task to run later, in order with the queue's other tasks; callable from
    // any thread, never runs the task before returning.
    virtual void async(Task task) = 0;
};

}  // namespace platform
