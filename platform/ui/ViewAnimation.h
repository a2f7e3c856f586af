// Animations of a view's alpha on the main run loop's clock: the value moves linearly from
// where it is to the target over the duration, a step each 1/60 s, and the completion runs
// once at the end (finished) or when the animation is cancelled (not finished). The view is
// held weakly: an animation whose view is gone stops without calling anything. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace platform::ui {

class View;

class ViewAnimation {
  public:
    using Completion = std::function<void(bool finished)>;

    static std::shared_ptr<ViewAnimation> animateAlpha(const std::shared_ptr<View>& view, double alpha,
                                                       Duration duration, Completion completion = {});

    // Stops the animation where it is; the completion runs with false.
    void cancel();
    bool isRunning() const { return running_; }

  private:
    void step();
    void finish(bool finished);

    std::weak_ptr<View> view_;
    double from_ = 0, to_ = 0;
    Duration start_{}, duration_{};
    Completion completion_;
    Timer timer_;
    bool running_ = false;
};

}  // namespace platform::ui
