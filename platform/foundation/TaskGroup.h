// A group of tasks to wait for as a whole: work enters the group (enter, or async on a
// queue within the group) and leaves it when done. When the group becomes empty, the
// tasks registered with notify are queued on their queues; wait blocks a thread until
// the group is empty. Copies of a TaskGroup are the same group, and the group lives on
// while its tasks run even if every copy is gone.
#pragma once

#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/TaskQueue.h"

namespace platform {

class TaskGroup {
  public:
    TaskGroup();

    void enter();
    // A leave without a matching enter is refused with a console message.
    void leave();

    // Enters the group, queues the task on the queue, and leaves when it has run (also
    // when it threw).
    void async(TaskQueue& queue, Task task);

    // Queues the task on the queue once the group is empty: at once when it already is,
    // else when the last work leaves. Each registration fires once; the queue must outlive
    // it (the main loop and the global pool always do).
    void notify(TaskQueue& queue, Task task);

    // Blocks until the group is empty; false when the timeout (on the current clock)
    // passed first.
    bool wait(Duration timeout);
    void wait();

    // How much work is in the group.
    int pending() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform
