// A main run loop for store tests: posted tasks are recorded and run only when the test
// pumps. One pump is one tick: it runs the tasks posted before it began; tasks they post
// wait for the next pump.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/store/MainPoster.h"

namespace testing_support {

class RecordingPoster {
  public:
    platform::PostToMain function() {
        std::weak_ptr<std::vector<std::function<void()>>> weak = tasks_;
        return [weak](std::function<void()> task) {
            if (auto tasks = weak.lock()) tasks->push_back(std::move(task));
        };
    }

    size_t pending() const { return tasks_->size(); }

    // Runs one tick; answers how many tasks ran.
    size_t pump() {
        std::vector<std::function<void()>> now;
        now.swap(*tasks_);
        for (auto& task : now)
            task();
        return now.size();
    }

    // Pumps until nothing is left (at most maxTicks ticks); answers the ticks that ran tasks.
    int pumpAll(int maxTicks = 1000) {
        int ticks = 0;
        while (ticks < maxTicks && pump() > 0)
            ++ticks;
        return ticks;
    }

  private:
    std::shared_ptr<std::vector<std::function<void()>>> tasks_ =
        std::make_shared<std::vector<std::function<void()>>>();
};

}  // namespace testing_support
