// Hands the store's answers to the main thread. The store never calls the game from
// inside a call the game made: every answer is a task given to the injected
// post-to-main function (the main run loop's, or a test's recording poster).
//
// A delay in ticks holds a task back for that many further passes of the run loop: the
// task is posted, and on each pass that runs it while ticks remain it is posted again.
// Until a post-to-main function is set, tasks are held in order and handed over when
// one is set.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

using PostToMain = std::function<void(std::function<void()>)>;

class MainPoster : public std::enable_shared_from_this<MainPoster> {
  public:
    static std::shared_ptr<MainPoster> create(PostToMain postToMain = {});

    void setPostToMain(PostToMain postToMain);
    void post(std::function<void()> task, int delayTicks = 0);

  private:
    MainPoster() = default;
    void postNow(std::function<void()> task);

    std::mutex mutex_;
    PostToMain postToMain_;
    std::vector<std::function<void()>> held_;
};

}  // namespace platform
