#include "platform/store/MainPoster.h"

namespace platform {

std::shared_ptr<MainPoster> MainPoster::create(PostToMain postToMain) {
    std::shared_ptr<MainPoster> poster(new MainPoster);
    poster->postToMain_ = std::move(postToMain);
    return poster;
}

void MainPoster::setPostToMain(PostToMain postToMain) {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(mutex_);
        postToMain_ = std::move(postToMain);
        if (!postToMain_) return;
        held.swap(held_);
    }
    for (auto& task : held)
        postNow(std::move(task));
}

void MainPoster::post(std::function<void()> task, int delayTicks) {
    if (delayTicks <= 0) {
        postNow(std::move(task));
        return;
    }
    // A task still waiting when the poster is gone is dropped with it.
    std::weak_ptr<MainPoster> weak = weak_from_this();
    postNow([weak, task = std::move(task), delayTicks]() mutable {
        if (auto self = weak.lock()) self->post(std::move(task), delayTicks - 1);
    });
}

void MainPoster::postNow(std::function<void()> task) {
    PostToMain postToMain;
    {
        std::lock_guard lock(mutex_);
        if (!postToMain_) {
            held_.push_back(std::move(task));
            return;
        }
        postToMain = postToMain_;
    }
    // Outside the lock: a poster may run the task at once, and the task may post again.
    postToMain(std::move(task));
}

}  // namespace platform
