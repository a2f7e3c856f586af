/*
 * Moves a view's frame linearly from its current frame to a target, driven by a repeating
 * main-loop timer that calls step about 60 times a second. The timer's callback owns the
 * animation, so the animation stays alive until finish cancels the timer.
 */
#include "sdk/web/KXFrameAnimation.h"

#include <algorithm>
#include <chrono>

#include "platform/ui/View.h"

std::shared_ptr<KXFrameAnimation> KXFrameAnimation::animateFrame(const std::shared_ptr<platform::ui::View>& view,
                                                                 const platform::ui::Rect& frame,
                                                                 platform::Duration duration, Completion completion) {
    auto animation = std::make_shared<KXFrameAnimation>();
    animation->view_ = view;
    // Without a view, the start equals the target, so nothing moves.
    animation->from_ = view ? view->frame() : frame;
    animation->to_ = frame;
    animation->start_ = platform::Clock::current().now();
    // A negative duration is clamped to zero, which makes the first step jump straight to the
    // target and finish.
    animation->duration_ = std::max(duration, platform::Duration::zero());
    animation->completion_ = std::move(completion);
    animation->running_ = true;
    // The timer holds the animation until it ends.
    animation->timer_ = platform::RunLoop::main().scheduleTimer(std::chrono::nanoseconds(16'666'667), true,
                                                                [animation] { animation->step(); });
    return animation;
}

void KXFrameAnimation::step() {
    if (!running_) return;
    const std::shared_ptr<platform::ui::View> view = view_.lock();
    if (!view) {
        running_ = false;
        timer_.cancel();
        completion_ = nullptr;
        return;
    }
    const platform::Duration elapsed = platform::Clock::current().now() - start_;
    const double t = duration_ <= platform::Duration::zero()
                         ? 1.0
                         : std::min(1.0, platform::toSeconds(elapsed) / platform::toSeconds(duration_));
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    view->setFrame({mix(from_.x(), to_.x()), mix(from_.y(), to_.y()), mix(from_.width(), to_.width()),
                    mix(from_.height(), to_.height())});
    if (t >= 1.0) finish(true);
}

void KXFrameAnimation::cancel() {
    if (running_) finish(false);
}

void KXFrameAnimation::finish(bool finished) {
    running_ = false;
    timer_.cancel();
    // running_ is cleared and the completion is moved out before it runs, so a cancel from inside
    // it does nothing and it runs at most once.
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(finished);
}
