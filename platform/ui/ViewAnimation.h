// Animations of a view's alpha, centre or frame on the main run loop's clock: the value moves
// linearly from where it is to the target over the duration, a step each 1/60 s, and the
// completion runs once: at the end or when the animation is completed early (finished), or
// when it is cancelled (not finished). A new animation of a view's alpha cancels the one
// running on that view, and so does a new animation of its centre or frame for a running one
// of either (both move the view). The view is held weakly: an animation whose view is gone
// stops without calling anything. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;

class ViewAnimation {
  public:
    using Completion = std::function<void(bool finished)>;
    enum class Property { alpha, center, frame };

    static std::shared_ptr<ViewAnimation> animateAlpha(const std::shared_ptr<View>& view, double alpha,
                                                       Duration duration, Completion completion = {});
    static std::shared_ptr<ViewAnimation> animateCenter(const std::shared_ptr<View>& view, Point center,
                                                        Duration duration, Completion completion = {});
    // The frame goes through the view's setFrame at every step (a view that refuses frame
    // changes refuses the steps too).
    static std::shared_ptr<ViewAnimation> animateFrame(const std::shared_ptr<View>& view, const Rect& frame,
                                                       Duration duration, Completion completion = {});
    // Cancels every animation running on the view (their completions run with false), so that
    // values set at once afterwards stay.
    static void cancelAnimations(const View& view);

    // Stops the animation where it is; the completion runs with false.
    void cancel();
    // Ends the animation at once at its target, as if its time were up; the completion runs
    // with true.
    void complete();
    bool isRunning() const { return running_; }
    Property property() const { return property_; }

  private:
    using Values = std::array<double, 4>;

    static std::shared_ptr<ViewAnimation> start(const std::shared_ptr<View>& view, Property property,
                                                const Values& to, Duration duration, Completion completion);
    // The running animations of the view whose property `matches` picks, taken off the list.
    static std::vector<std::shared_ptr<ViewAnimation>> takeRunning(
        const View& view, const std::function<bool(Property)>& matches);
    static Values valuesOf(const View& view, Property property);
    void apply(View& view, double t) const;
    void step();
    // Stops without calling anything: the view is gone.
    void drop();
    void finish(bool finished);

    std::weak_ptr<View> view_;
    Property property_ = Property::alpha;
    Values from_{}, to_{};
    Duration start_{}, duration_{};
    Completion completion_;
    Timer timer_;
    bool running_ = false;
};

}  // namespace platform::ui
