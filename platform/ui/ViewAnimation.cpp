#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <chrono>

#include "platform/ui/View.h"

namespace platform::ui {

std::shared_ptr<ViewAnimation> ViewAnimation::animateAlpha(const std::shared_ptr<View>& view, double alpha,
                                                           Duration duration, Completion completion) {
    auto animation = std::make_shared<ViewAnimation>();
    animation->view_ = view;
    animation->from_ = view ? view->alpha() : 0;
    animation->to_ = std::clamp(alpha, 0.0, 1.0);
    animation->start_ = Clock::current().now();
    animation->duration_ = std::max(duration, Duration::zero());
    animation->completion_ = std::move(completion);
    animation->running_ = true;
    // The timer holds the animation until it ends.
    animation->timer_ = RunLoop::main().scheduleTimer(
        std::chrono::nanoseconds(16'666'667), true, [animation] { animation->step(); });
    return animation;
}

void ViewAnimation::step() {
    if (!running_) return;
    const std::shared_ptr<View> view = view_.lock();
    if (!view) {
        running_ = false;
        timer_.cancel();
        completion_ = nullptr;
        return;
    }
    const Duration elapsed = Clock::current().now() - start_;
    const double t = duration_ <= Duration::zero() ? 1.0 : std::min(1.0, toSeconds(elapsed) / toSeconds(duration_));
    view->setAlpha(from_ + (to_ - from_) * t);
    if (t >= 1.0) finish(true);
}

void ViewAnimation::cancel() {
    if (running_) finish(false);
}

void ViewAnimation::finish(bool finished) {
    running_ = false;
    timer_.cancel();
    // The completion may start another animation or drop the last reference to this one.
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(finished);
}

}  // namespace platform::ui
