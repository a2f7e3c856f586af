// A view's frame moving linearly to a target over a duration on the main run loop's clock, a
// step each 1/60 s (the SDK window's slides). The completion runs once: at the end (finished)
// or when cancelled (not finished). The view is held weakly; an animation whose view is gone
// stops without calling anything. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {
class View;
}

class KXFrameAnimation {
  public:
    using Completion = std::function<void(bool finished)>;
    static std::shared_ptr<KXFrameAnimation> animateFrame(const std::shared_ptr<platform::ui::View>& view,
                                                          const platform::ui::Rect& frame, platform::Duration duration,
                                                          Completion completion = {});
    void cancel();
    bool isRunning() const { return running_; }

  private:
    void step();
    void finish(bool finished);

    std::weak_ptr<platform::ui::View> view_;
    platform::ui::Rect from_, to_;
    platform::Duration start_{}, duration_{};
    Completion completion_;
    platform::Timer timer_;
    bool running_ = false;
};
