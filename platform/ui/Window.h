// A window: the top view of one layer of the screen. Windows stack by level (normal below the
// status bar below alerts) and, within a level, by the order they were last shown. A window
// starts hidden; one window at a time is the key window. Its frame is in screen coordinates.
//
// Make windows with std::make_shared; the application lists every living window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

class ViewController;

inline constexpr double kWindowLevelNormal = 0;
inline constexpr double kWindowLevelStatusBar = 1000;
inline constexpr double kWindowLevelAlert = 2000;

class Window : public View {
  public:
    // A window covering the screen.
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }

    // Showing a hidden window puts it on top of its level. Hiding the key window hands the key
    // role to the top-most window still visible.
    void setHidden(bool hidden) override;
    // Shows the window on top of its level and makes it the key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    // The view that fills the window; it follows the window's size. A new root view takes the
    // place of the old one.
    void setRootView(std::shared_ptr<View> view);
    View* rootView() const { return rootView_.get(); }
    // The controller whose view is the root view; setting one sets its view as the root view.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    ViewController* rootViewController() const { return rootViewController_.get(); }

    Window* asWindow() override { return this; }

    // The frame and transform are in the upright device screen's coordinates, as windows that
    // turn themselves with the interface orientation lay out; on the screen as shown the window
    // is turned with the application's shown orientation. Off by default: the frame is in the
    // coordinates of the screen as shown.
    void setInDeviceCoordinates(bool inDevice) { inDeviceCoordinates_ = inDevice; }
    bool isInDeviceCoordinates() const { return inDeviceCoordinates_; }

  protected:
    void didChangeBoundsSize() override;

  private:
    friend class Application;

    double level_ = kWindowLevelNormal;
    std::uint64_t stackOrder_ = 0;
    std::shared_ptr<View> rootView_;
    std::shared_ptr<ViewController> rootViewController_;
};

}  // namespace platform::ui
