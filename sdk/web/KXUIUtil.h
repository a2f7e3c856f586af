// KXUIUtil: the screen as the SDK lays it out, the controller on top of a window, and toasts
// for short messages.
#pragma once

#include <string>

namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

class KXUIUtil {
  public:
    // From the window's root controller through each presented controller to the last; a
    // navigation controller there gives its visible controller. Null for no window or no root.
    static platform::ui::ViewController* topMostViewControllerOfWindow(platform::ui::Window* window);
    // The screen in points, width and height swapped when the SDK lays out in landscape (3 or 4).
    static double getScreenWidth();
    static double getScreenHeight();
    // Nothing for empty text; else, on the main run loop, the keyboard goes away and the text
    // shows as a toast in the view of the key window's top-most controller (or the key window).
    static void alertWithMsg(const std::string& message);
};
