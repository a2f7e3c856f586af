// The application as the UI layer sees it: the screen (fixed, unrotated bounds in points and a
// scale), the status bar's orientation and visibility, the window stack and the key window,
// the alert host, and the entry point for touches.
//
// Touches come in as injected events (from the desktop window or from tests). A touch that
// begins goes to the top-most visible window whose hit test answers, and is delivered to the
// view that answered; its later phases go to that same view, wherever the finger moves.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

class AlertHost;
class View;
class Window;

// Interface orientations as the status bar reports them.
inline constexpr int kOrientationPortrait = 1;
inline constexpr int kOrientationPortraitUpsideDown = 2;
inline constexpr int kOrientationLandscapeRight = 3;
inline constexpr int kOrientationLandscapeLeft = 4;

class Application {
  public:
    // Posted when the status bar's orientation changes, with user info {"previousOrientation"}.
    static constexpr const char* kDidChangeStatusBarOrientationNotification =
        "UIApplicationDidChangeStatusBarOrientationNotification";

    static Application& shared();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The screen in points, portrait and unrotated, at the origin.
    const Rect& screenBounds() const { return screenBounds_; }
    double screenScale() const { return screenScale_; }
    void setScreen(Size points, double scale);

    int statusBarOrientation() const { return statusBarOrientation_; }
    // A new orientation is posted (kDidChangeStatusBarOrientationNotification), after it is set.
    void setStatusBarOrientation(int orientation);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }

    // How the screen as shown (the presented frame, the desktop window's picture and its
    // touches) is held: upright (portrait) until the shell turns it, as a landscape game does.
    // Windows laid out in device coordinates (Window::setInDeviceCoordinates) are turned with it.
    // Turning the screen turns the status bar with it, which is posted as above.
    int shownOrientation() const { return shownOrientation_; }
    void setShownOrientation(int orientation);
    // A point of the upright screen on the screen as shown, and back.
    Point shownFromDevice(Point device) const;
    Point deviceFromShown(Point shown) const;

    Window* keyWindow() const { return keyWindow_; }
    // Every living window, bottom to top: by level, then by the order last shown.
    std::vector<Window*> windows() const;
    // Every living window in no particular order, without a copy (for per-frame checks).
    const std::vector<Window*>& unorderedWindows() const { return windows_; }

    // Hands one touch event to the windows. A began whose id is still down first cancels the
    // earlier touch. Answers whether a view received the event; moves and ends of a touch that
    // reached no view, or whose view is gone, are dropped.
    bool inject(TouchPhase phase, Point screenPoint, int id = 0);
    // Touches begun and not yet ended or cancelled.
    std::size_t touchesDown() const { return touches_.size(); }

    // Where alerts are shown. A headless host until another is set; null restores one.
    AlertHost& alertHost() { return *alertHost_; }
    void setAlertHost(std::shared_ptr<AlertHost> host);

  private:
    friend class Window;

    struct TouchTarget {
        std::weak_ptr<View> view;
        std::weak_ptr<View> window;
    };

    Application();
    void addWindow(Window* window);
    void removeWindow(Window* window);
    void raiseWindow(Window* window);
    void windowDidHide(Window* window);
    void setKeyWindow(Window* window);
    Window* topVisibleWindow(const Window* except) const;
    bool deliver(TouchPhase phase, Point screenPoint, int id, const TouchTarget& target);

    Rect screenBounds_;
    double screenScale_ = 2;
    int statusBarOrientation_ = kOrientationPortrait;
    int shownOrientation_ = kOrientationPortrait;
    bool statusBarHidden_ = false;
    std::vector<Window*> windows_;
    std::uint64_t nextStackOrder_ = 1;
    Window* keyWindow_ = nullptr;
    std::map<int, TouchTarget> touches_;
    std::shared_ptr<AlertHost> alertHost_;
};

}  // namespace platform::ui
