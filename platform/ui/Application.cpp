// The application: window stack, key window and touch routing.
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/HeadlessAlertHost.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

Application& Application::shared() {
    // Never destroyed: windows held by other long-lived objects unregister at exit.
    static Application* application = new Application();
    return *application;
}

// A phone held upright until the device profile says otherwise.
Application::Application()
    : screenBounds_(0, 0, 320, 480), alertHost_(std::make_shared<HeadlessAlertHost>()) {}

void Application::setScreen(Size points, double scale) {
    screenBounds_ = Rect(Point{}, points);
    screenScale_ = scale;
}

void Application::setStatusBarOrientation(int orientation) {
    const int previous = statusBarOrientation_;
    // An unchanged orientation posts nothing.
    if (orientation == previous) return;
    statusBarOrientation_ = orientation;
    // Posted after the new value is stored, so observers reading statusBarOrientation already see
    // it; the old value travels in the user info.
    NotificationCenter::defaultCenter().post(kDidChangeStatusBarOrientationNotification, {},
                                             {{"previousOrientation", previous}}, this);
}

void Application::setShownOrientation(int orientation) {
    // Stored before the status bar changes, so observers of its notification already see the new
    // shown orientation.
    shownOrientation_ = orientation;
    setStatusBarOrientation(orientation);
}

Point Application::shownFromDevice(Point p) const {
    const double w = screenBounds_.width(), h = screenBounds_.height();
    // On a 320x480 screen turned landscape right, device point (0,0) shows at (0,320), and
    // deviceFromShown turns (0,320) back into (0,0).
    switch (shownOrientation_) {
        case kOrientationPortraitUpsideDown:
            return {w - p.x, h - p.y};
        case kOrientationLandscapeRight:  // the upright screen's right edge is the top
            return {p.y, w - p.x};
        case kOrientationLandscapeLeft:
            return {h - p.y, p.x};
        default:
            return p;
    }
}

Point Application::deviceFromShown(Point p) const {
    const double w = screenBounds_.width(), h = screenBounds_.height();
    // Each case undoes the same case in shownFromDevice: landscape left takes (0,0) to (480,0),
    // and this takes it back.
    switch (shownOrientation_) {
        case kOrientationPortraitUpsideDown:
            return {w - p.x, h - p.y};
        case kOrientationLandscapeRight:
            return {w - p.y, p.x};
        case kOrientationLandscapeLeft:
            return {p.y, h - p.x};
        default:
            return p;
    }
}

std::vector<Window*> Application::windows() const {
    std::vector<Window*> stack = windows_;
    // Sorts a copy, leaving windows_ in insertion order: lower levels come first, then lower stack
    // orders.
    std::stable_sort(stack.begin(), stack.end(), [](const Window* lower, const Window* upper) {
        if (lower->level_ != upper->level_) return lower->level_ < upper->level_;
        return lower->stackOrder_ < upper->stackOrder_;
    });
    return stack;
}

void Application::addWindow(Window* window) {
    // A fresh order from the growing counter puts a new window on top of the others at its level.
    window->stackOrder_ = nextStackOrder_++;
    windows_.push_back(window);
}

void Application::removeWindow(Window* window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    // When the key window goes, the top visible remaining window becomes key, or none if every
    // other is hidden.
    if (keyWindow_ == window) keyWindow_ = topVisibleWindow(window);
}

void Application::raiseWindow(Window* window) {
    // Only the order changes; the window's place in windows_ stays, since windows() sorts anyway.
    window->stackOrder_ = nextStackOrder_++;
}

void Application::windowDidHide(Window* window) {
    if (keyWindow_ == window) keyWindow_ = topVisibleWindow(window);
}

void Application::setKeyWindow(Window* window) {
    keyWindow_ = window;
}

Window* Application::topVisibleWindow(const Window* except) const {
    const std::vector<Window*> stack = windows();
    // Walks the sorted stack from the top down, so the first visible window other than except
    // wins.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (*it != except && !(*it)->isHidden()) return *it;
    }
    return nullptr;
}

void Application::setAlertHost(std::shared_ptr<AlertHost> host) {
    // A null host is replaced by a headless one, so alertHost() always has a host to return.
    alertHost_ = host ? std::move(host) : std::make_shared<HeadlessAlertHost>();
}

// --- Touches.

bool Application::inject(TouchPhase phase, Point screenPoint, int id) {
    if (phase != TouchPhase::Began) {
        auto found = touches_.find(id);
        // A move, end or cancel for an id with no begun touch reaches no view.
        if (found == touches_.end()) return false;
        const TouchTarget target = found->second;
        // An ended or cancelled touch is forgotten before its handler runs, so the handler may
        // start a new touch with the same id.
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touches_.erase(found);
        return deliver(phase, screenPoint, id, target);
    }

    // A finger cannot go down twice: whatever the earlier touch was, it is over.
    if (auto earlier = touches_.find(id); earlier != touches_.end()) {
        // Copied before erase, which invalidates the iterator; the cancel goes to the earlier
        // touch's view.
        const TouchTarget target = earlier->second;
        touches_.erase(earlier);
        deliver(TouchPhase::Cancelled, screenPoint, id, target);
    }

    const std::vector<Window*> stack = windows();
    // Top window first; the screen point goes through each window's convertFromSuperview before
    // its hit test.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        Window* window = *it;
        if (window->isHidden()) continue;
        View* hit = window->hitTest(window->convertFromSuperview(screenPoint));
        if (hit == nullptr) continue;
        TouchTarget target{hit->weak_from_this(), window->weak_from_this()};
        // Only a touch that hit a view is recorded; when no window answers, its later phases are
        // dropped at the lookup above.
        touches_[id] = target;
        return deliver(TouchPhase::Began, screenPoint, id, target);
    }
    return false;
}

bool Application::deliver(TouchPhase phase, Point screenPoint, int id, const TouchTarget& target) {
    // Held for the call, so a handler that takes its own view out of the tree stays safe.
    const std::shared_ptr<View> view = target.view.lock();
    const std::shared_ptr<View> window = target.window.lock();
    if (!view) {
        // A view that is gone ends the touch, so later phases for this id find no entry and return
        // false.
        touches_.erase(id);
        return false;
    }
    // The window may be gone while its view lives; the touch then carries no window.
    Touch touch{id, phase, screenPoint, view.get(), window ? window->asWindow() : nullptr};
    switch (phase) {
        case TouchPhase::Began:
            view->touchesBegan(touch);
            break;
        case TouchPhase::Moved:
            view->touchesMoved(touch);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(touch);
            break;
        case TouchPhase::Cancelled:
            view->touchesCancelled(touch);
            break;
    }
    // True whenever the view was alive, whatever its handler did.
    return true;
}

}  // namespace platform::ui
