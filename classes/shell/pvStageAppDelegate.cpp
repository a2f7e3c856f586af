/*
 * Carries out the delegate's launch step. It derives the content scale from the screen scale and
 * the device kind and hands it to BaseView. It then installs the controller's game view as the
 * window's root and shows the window.
 */
#include "classes/shell/pvStageAppDelegate.h"

#include <algorithm>

#include "classes/shell/MainCanvas.h"
#include "classes/shell/pvStageViewController.h"
#include "platform/device/DeviceProfile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

pvStageAppDelegate::pvStageAppDelegate(std::shared_ptr<platform::ui::Window> window,
                                       std::shared_ptr<pvStageViewController> viewController)
    : window_(std::move(window)), viewController_(std::move(viewController)) {}

pvStageAppDelegate::~pvStageAppDelegate() = default;

// Example: a screen scale of 2.0 gives 1.5 on a phone and 1.0 on a pad, while a screen scale of
// 1.0 stays 1.0 on both.
double pvStageAppDelegate::contentScaleFor(double screenScale, bool pad) {
    return std::min(screenScale, pad ? kPadScaleCap : kPhoneScaleCap);
}

bool pvStageAppDelegate::didFinishLaunchingWithOptions() {
    const double scale = contentScaleFor(platform::ui::Application::shared().screenScale(),
                                         platform::DeviceProfile::current().isPad());
    BaseView::setCurContentScaleFactor(scale);
    if (window_ && viewController_) {
        // The controller's view fills the window; loading it starts the frame timer.
        window_->setRootView(viewController_->mainCanvas());
        viewController_->viewDidLoad();
    }
    if (window_) window_->makeKeyAndVisible();
    // Remote notifications: this platform has no push service to register with.
    return true;
}
