/*
 * Animates a view's alpha, centre or frame by linear interpolation, driven by a repeating main run
 * loop timer. start takes out the view's running animations that conflict, registers the new one
 * in a list of weak references, then cancels the replaced ones, so their completions get false.
 * Each tick runs step, which sets the view to the value for the elapsed fraction and finishes at
 * 1. cancel, complete and a vanished view stop it early, and finish cancels the timer and hands
 * the completion its result once.
 */
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

namespace {

// The animations running now, for replacement and cancelling by view (main thread only).
std::vector<std::weak_ptr<ViewAnimation>>& running() {
    static std::vector<std::weak_ptr<ViewAnimation>> list;
    return list;
}

bool movesTheView(ViewAnimation::Property p) {
    return p == ViewAnimation::Property::center || p == ViewAnimation::Property::frame;
}

// Centre and frame both move the view, so animating one replaces a running animation of the other.
bool conflicts(ViewAnimation::Property a, ViewAnimation::Property b) {
    return a == b || (movesTheView(a) && movesTheView(b));
}

}  // namespace

std::vector<std::shared_ptr<ViewAnimation>> ViewAnimation::takeRunning(
    const View& view, const std::function<bool(Property)>& matches) {
    std::vector<std::shared_ptr<ViewAnimation>> taken;
    auto& list = running();
    // The predicate also prunes entries that expired or stopped; matching animations are held in
    // `taken` before their entries leave the list.
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [&](const std::weak_ptr<ViewAnimation>& weak) {
                           const auto animation = weak.lock();
                           if (!animation || !animation->running_) return true;
                           if (animation->view_.lock().get() != &view || !matches(animation->property_))
                               return false;
                           taken.push_back(animation);
                           return true;
                       }),
        list.end());
    return taken;
}

ViewAnimation::Values ViewAnimation::valuesOf(const View& view, Property property) {
    switch (property) {
        case Property::alpha:
            return {view.alpha(), 0, 0, 0};
        case Property::center:
            return {view.center().x, view.center().y, 0, 0};
        case Property::frame: {
            const Rect f = view.frame();
            return {f.x(), f.y(), f.width(), f.height()};
        }
    }
    return {};
}

void ViewAnimation::apply(View& view, double t) const {
    Values v;
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = t >= 1.0 ? to_[i] : from_[i] + (to_[i] - from_[i]) * t;
    switch (property_) {
        case Property::alpha:
            view.setAlpha(v[0]);
            break;
        case Property::center:
            view.setCenter({v[0], v[1]});
            break;
        case Property::frame:
            view.setFrame({v[0], v[1], v[2], v[3]});
            break;
    }
}

std::shared_ptr<ViewAnimation> ViewAnimation::start(const std::shared_ptr<View>& view, Property property,
                                                    const Values& to, Duration duration,
                                                    Completion completion) {
    // Replaced: the earlier animation stops where it is and this one starts from there.
    std::vector<std::shared_ptr<ViewAnimation>> replaced;
    // With a null view nothing is replaced.
    if (view) replaced = takeRunning(*view, [property](Property p) { return conflicts(p, property); });
    auto animation = std::make_shared<ViewAnimation>();
    animation->view_ = view;
    animation->property_ = property;
    // Without a view, from_ equals to_, so nothing moves and step drops the animation at its first
    // tick.
    animation->from_ = view ? valuesOf(*view, property) : to;
    animation->to_ = to;
    animation->start_ = Clock::current().now();
    // A negative duration counts as zero, so the first tick jumps to the end.
    animation->duration_ = std::max(duration, Duration::zero());
    animation->completion_ = std::move(completion);
    animation->running_ = true;
    running().push_back(animation);
    // The timer holds the animation until it ends.
    animation->timer_ = RunLoop::main().scheduleTimer(std::chrono::nanoseconds(16'666'667), true,
                                                      [animation] { animation->step(); });
    // Their completions run once this one is running, so that one starting another animation
    // of the view replaces this one in turn: the last started is the one that moves the view.
    for (const auto& earlier : replaced)
        earlier->cancel();
    return animation;
}

std::shared_ptr<ViewAnimation> ViewAnimation::animateAlpha(const std::shared_ptr<View>& view, double alpha,
                                                           Duration duration, Completion completion) {
    // Alpha targets are clamped to 0 to 1; centre and frame targets pass as given.
    return start(view, Property::alpha, {std::clamp(alpha, 0.0, 1.0), 0, 0, 0}, duration,
                 std::move(completion));
}

std::shared_ptr<ViewAnimation> ViewAnimation::animateCenter(const std::shared_ptr<View>& view, Point center,
                                                            Duration duration, Completion completion) {
    return start(view, Property::center, {center.x, center.y, 0, 0}, duration, std::move(completion));
}

std::shared_ptr<ViewAnimation> ViewAnimation::animateFrame(const std::shared_ptr<View>& view,
                                                           const Rect& frame, Duration duration,
                                                           Completion completion) {
    return start(view, Property::frame, {frame.x(), frame.y(), frame.width(), frame.height()}, duration,
                 std::move(completion));
}

void ViewAnimation::cancelAnimations(const View& view) {
    const auto taken = takeRunning(view, [](Property) { return true; });
    for (const auto& animation : taken)
        animation->cancel();
}

void ViewAnimation::step() {
    if (!running_) return;
    const std::shared_ptr<View> view = view_.lock();
    // When the view is gone the animation stops without calling its completion.
    if (!view) return drop();
    const Duration elapsed = Clock::current().now() - start_;
    // Example: 0.15 s into 0.3 s gives t 0.5; every tick after the end stays at 1.
    const double t =
        duration_ <= Duration::zero() ? 1.0 : std::min(1.0, toSeconds(elapsed) / toSeconds(duration_));
    apply(*view, t);
    if (t >= 1.0) finish(true);
}

void ViewAnimation::cancel() {
    // Cancelling reports false to the completion; an animation already stopped ignores it.
    if (running_) finish(false);
}

void ViewAnimation::complete() {
    if (!running_) return;
    const std::shared_ptr<View> view = view_.lock();
    if (!view) return drop();
    // Jumps straight to the target and reports the end as finished.
    apply(*view, 1.0);
    finish(true);
}

// Stops with the completion cleared rather than run.
void ViewAnimation::drop() {
    running_ = false;
    timer_.cancel();
    completion_ = nullptr;
}

void ViewAnimation::finish(bool finished) {
    // running_ goes false first, so a completion that cancels or replaces this animation finds it
    // already stopped, and the completion runs at most once.
    running_ = false;
    timer_.cancel();
    // The completion may start another animation or drop the last reference to this one.
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(finished);
}

}  // namespace platform::ui
