// The view tree: geometry under transforms, subview order, conversions and hit testing.
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

View::View(const Rect& frame) {
    // Called during base construction, so this runs View's own setFrame and its
    // didChangeBoundsSize, never a subclass override.
    View::setFrame(frame);
}

View::~View() {
    // Subviews that outlive this view through other references no longer point back at it.
    for (const auto& sub : subviews_)
        sub->superview_ = nullptr;
}

// --- Geometry.

Rect View::frame() const {
    // The bounds, centred on the origin, are turned by the transform and moved to the centre. For
    // example, bounds 100 by 50 with no transform and centre (60, 40) give the frame (10, 15, 100,
    // 50).
    const Rect local(-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height());
    Rect turned = transform_.apply(local);
    turned.origin.x += center_.x;
    turned.origin.y += center_.y;
    return turned;
}

void View::setFrame(const Rect& frame) {
    const Rect f = frame.standardized();
    const AffineTransform& t = transform_;
    // frame() adds the transform's translation after turning, so it is taken off here to give the
    // centre back.
    center_ = {f.midX() - t.tx, f.midY() - t.ty};

    Size size = bounds_.size;
    if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
        // Example: under a scale of 2, a frame 200 by 100 gives bounds 100 by 50.
        size = {f.width() / std::fabs(t.a), f.height() / std::fabs(t.d)};
    } else if (t.a == 0 && t.d == 0 && t.b != 0 && t.c != 0) {
        // A quarter turn: the bounds' width lies along the frame's height and vice versa.
        size = {f.height() / std::fabs(t.b), f.width() / std::fabs(t.c)};
    }
    applyBounds(Rect(bounds_.origin, size));
}

void View::setBounds(const Rect& bounds) {
    applyBounds(bounds);
}

void View::applyBounds(const Rect& bounds) {
    // Only a change of size calls the hook; moving the bounds origin alone does not.
    const bool resized = bounds.size != bounds_.size;
    bounds_ = bounds;
    if (resized) didChangeBoundsSize();
}

// --- Look.

void View::setAlpha(double alpha) {
    if (!(alpha > 0)) alpha = 0;  // NaN too
    alpha_ = std::min(alpha, 1.0);
}

// --- Tree.

bool View::canAdopt(const View* view) const {
    if (view == nullptr) {
        platform::Console::log("UI: cannot add a missing view as a subview");
        return false;
    }
    // Adopting this view or one of its ancestors would make a loop in the tree.
    if (isDescendantOf(view)) {
        platform::Console::log("UI: cannot add a view inside itself or inside one of its subviews");
        return false;
    }
    return true;
}

void View::detachForInsert(const std::shared_ptr<View>& view) {
    View* former = view->superview_;
    if (former == nullptr) return;
    auto& list = former->subviews_;
    // The caller holds `view`, so erasing the entry does not destroy it.
    list.erase(std::remove(list.begin(), list.end(), view), list.end());
    view->superview_ = nullptr;
}

bool View::insertAt(std::shared_ptr<View> view, std::size_t index) {
    index = std::min(index, subviews_.size());
    // insertAt always succeeds; its callers have already checked and detached the view.
    view->superview_ = this;
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), std::move(view));
    return true;
}

bool View::addSubview(std::shared_ptr<View> view) {
    if (!canAdopt(view.get())) return false;
    detachForInsert(view);
    return insertAt(std::move(view), subviews_.size());
}

bool View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    if (!canAdopt(view.get())) return false;
    detachForInsert(view);
    return insertAt(std::move(view), index);
}

bool View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
    if (!canAdopt(view.get())) return false;
    // Placing a view next to itself changes nothing and counts as success.
    if (view.get() == sibling) return true;
    // Taking the view out first means the sibling is then found at its index in the list without
    // it, which matters when both share this superview.
    detachForInsert(view);
    auto at =
        std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
    return insertAt(std::move(view), static_cast<std::size_t>(at - subviews_.begin()));
}

bool View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
    if (!canAdopt(view.get())) return false;
    if (view.get() == sibling) return true;
    detachForInsert(view);
    auto at =
        std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
    // Example: in [A, B, C], above A is index 1; a sibling not found adds on top.
    const std::size_t index =
        at == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(at - subviews_.begin()) + 1;
    return insertAt(std::move(view), index);
}

void View::removeFromSuperview() {
    if (superview_ == nullptr) return;
    auto& list = superview_->subviews_;
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == this; });
    // Keep the last reference until this function is done with the view.
    std::shared_ptr<View> keep;
    if (at != list.end()) {
        keep = std::move(*at);
        list.erase(at);
    }
    superview_ = nullptr;
}

void View::bringSubviewToFront(const View* view) {
    auto at =
        std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
    // The rotation moves the view to the end and keeps the rest in order: [A, B, C] with A becomes
    // [B, C, A].
    if (at != subviews_.end()) std::rotate(at, at + 1, subviews_.end());
}

bool View::isDescendantOf(const View* ancestor) const {
    // Walks up from this view itself, so a view counts as its own descendant.
    for (const View* v = this; v != nullptr; v = v->superview_) {
        if (v == ancestor) return true;
    }
    return false;
}

View* View::viewWithTag(int tag) {
    if (tag_ == tag) return this;
    for (const auto& sub : subviews_) {
        // Each subview's whole subtree is searched before the next subview, so a match under an
        // earlier subview wins.
        if (View* found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

Window* View::window() {
    for (View* v = this; v != nullptr; v = v->superview_) {
        // A window answers asWindow with itself; the first view up the chain that does is the
        // result.
        if (Window* w = v->asWindow()) return w;
    }
    return nullptr;
}

// --- Coordinates.

Point View::convertToSuperview(Point p) const {
    const Point mid = bounds_.mid();
    const Point turned = transform_.apply(Point{p.x - mid.x, p.y - mid.y});
    const Point placed{turned.x + center_.x, turned.y + center_.y};
    // Only a root view in device coordinates gets the application's device-to-shown mapping on
    // top.
    return inDeviceCoordinates_ && superview_ == nullptr ? Application::shared().shownFromDevice(placed) : placed;
}

Point View::convertFromSuperview(Point p) const {
    if (inDeviceCoordinates_ && superview_ == nullptr) p = Application::shared().deviceFromShown(p);
    const auto inverse = transform_.inverted();
    // A transform with no inverse (scaled to zero) maps every point to NaN.
    if (!inverse) return {kNaN, kNaN};
    const Point local = inverse->apply(Point{p.x - center_.x, p.y - center_.y});
    const Point mid = bounds_.mid();
    return {local.x + mid.x, local.y + mid.y};
}

Point View::convertPointToScreen(Point p) const {
    for (const View* v = this; v != nullptr; v = v->superview_)
        p = v->convertToSuperview(p);
    return p;
}

Rect View::convertRectToScreen(const Rect& r) const {
    // All four corners are mapped because a turned rectangle's corners need not keep their order.
    return boundingBox({convertPointToScreen({r.minX(), r.minY()}), convertPointToScreen({r.maxX(), r.minY()}),
                        convertPointToScreen({r.minX(), r.maxY()}), convertPointToScreen({r.maxX(), r.maxY()})});
}

Point View::convertPointFromScreen(Point p) const {
    std::vector<const View*> chain;
    for (const View* v = this; v != nullptr; v = v->superview_)
        chain.push_back(v);
    // The chain is gathered from this view up, and the conversions run from the root down, the
    // reverse of convertPointToScreen.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->convertFromSuperview(p);
    return p;
}

Point View::convertPointToView(Point p, const View* view) const {
    const Point onScreen = convertPointToScreen(p);
    return view != nullptr ? view->convertPointFromScreen(onScreen) : onScreen;
}

Point View::convertPointFromView(Point p, const View* view) const {
    const Point onScreen = view != nullptr ? view->convertPointToScreen(p) : p;
    return convertPointFromScreen(onScreen);
}

// --- Hit testing.

bool View::canTakeTouches() const {
    return !hidden_ && userInteractionEnabled_ && alpha_ >= kMinimumHitAlpha;
}

View* View::hitTest(Point p) {
    // A view that fails either test hides its whole subtree from touches.
    if (!canTakeTouches() || !pointInside(p)) return nullptr;
    // A copy, so an override that changes the tree cannot invalidate the walk.
    const std::vector<std::shared_ptr<View>> frontToBack(subviews_.rbegin(), subviews_.rend());
    for (const auto& sub : frontToBack) {
        // Each subview is tested with the point in its own coordinates.
        if (View* hit = sub->hitTest(sub->convertFromSuperview(p))) return hit;
    }
    return this;
}

// --- Touches.

void View::touchesBegan(const Touch& touch) {
    // Each level forwards the same touch, so it climbs until some view overrides the handler or
    // the root is reached.
    if (superview_ != nullptr) superview_->touchesBegan(touch);
}

void View::touchesMoved(const Touch& touch) {
    if (superview_ != nullptr) superview_->touchesMoved(touch);
}

void View::touchesEnded(const Touch& touch) {
    if (superview_ != nullptr) superview_->touchesEnded(touch);
}

void View::touchesCancelled(const Touch& touch) {
    if (superview_ != nullptr) superview_->touchesCancelled(touch);
}

Point Touch::locationInView(const View* in) const {
    return in != nullptr ? in->convertPointFromScreen(screenPoint) : screenPoint;
}

}  // namespace platform::ui
