// pvStageAppDelegate: the application delegate. On launch it caps the content scale (1.0
// on a pad, 1.5 elsewhere, never above the screen's own scale), puts the root view
// controller's view in the window, shows the window and asks for remote notifications.
// The lifecycle callbacks are BaseIOSAppDelegate's.
#pragma once

#include <memory>

#include "classes/shell/BaseIOSAppDelegate.h"

namespace platform::ui {
class Window;
}
class pvStageViewController;

class pvStageAppDelegate : public BaseIOSAppDelegate {
  public:
    static constexpr double kPadScaleCap = 1.0;
    static constexpr double kPhoneScaleCap = 1.5;

    pvStageAppDelegate(std::shared_ptr<platform::ui::Window> window,
                       std::shared_ptr<pvStageViewController> viewController);
    ~pvStageAppDelegate() override;

    bool didFinishLaunchingWithOptions();

    // The content scale for a screen scale on a pad or elsewhere.
    static double contentScaleFor(double screenScale, bool pad);

    const std::shared_ptr<platform::ui::Window>& window() const { return window_; }
    const std::shared_ptr<pvStageViewController>& viewController() const { return viewController_; }

  private:
    std::shared_ptr<platform::ui::Window> window_;
    std::shared_ptr<pvStageViewController> viewController_;
};
