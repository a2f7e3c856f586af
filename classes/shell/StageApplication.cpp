#include "classes/shell/StageApplication.h"

#include <GLES/gl.h>

#include <exception>
#include <new>

#include "classes/engine/res/ResManager.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/shell/MainCanvas.h"
#include "classes/shell/pvStageAppDelegate.h"
#include "classes/shell/pvStageViewController.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

std::unique_ptr<StageApplication> StageApplication::launch() {
    const platform::DeviceProfile& device = platform::DeviceProfile::current();
    platform::ui::Application& app = platform::ui::Application::shared();
    app.setScreen({device.screenWidth, device.screenHeight}, device.screenScale);
    app.setStatusBarHidden(true);

    // Landscape: the window covers the screen turned on its side, and so does what is shown
    // (windows laid out on the upright screen are turned onto it).
    const platform::ui::Rect landscape(0, 0, device.screenHeight, device.screenWidth);
    app.setShownOrientation(platform::ui::kOrientationLandscapeRight);
    std::unique_ptr<StageApplication> shell(new StageApplication());
    shell->canvas_ = MainCanvas::create(landscape);
    if (!shell->canvas_) {
        platform::Console::log("stage: the game view cannot be made (no GL context)");
        return nullptr;
    }
    shell->window_ = std::make_shared<platform::ui::Window>(landscape);
    auto controller = std::make_shared<pvStageViewController>(shell->canvas_);
    shell->delegate_ = std::make_unique<pvStageAppDelegate>(shell->window_, controller);

    // The platform asks the root controller which way to hold the screen before laying out.
    if ((controller->supportedInterfaceOrientations() &
         (1 << pvStageViewController::kOrientationLandscapeRight)) != 0) {
        app.setStatusBarOrientation(platform::ui::kOrientationLandscapeRight);
    }
    shell->delegate_->didFinishLaunchingWithOptions();
    if (!shell->canvas_->layoutSubviews()) {
        platform::Console::log("stage: the screen cannot be made");
        return nullptr;
    }
    shell->showLaunchScreen();
    return shell;
}

void StageApplication::showLaunchScreen() {
    // The screen keeps what is drawn into it, so this stays until the game draws over it.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(kLaunchRed, kLaunchGreen, kLaunchBlue, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
}

StageApplication::~StageApplication() {
    if (canvas_) canvas_->stopAnimation();
    ResManager::shutdown();
    if (window_) {
        window_->setRootView(nullptr);
        window_->setHidden(true);
    }
}

void StageApplication::run(int64_t frames, const std::function<bool()>& keepRunning) {
    if (frames == 0) {
        try {
            canvas_->initGameInfo();
        } catch (const std::bad_alloc&) {
            throw;  // as from a frame: it ends the run
        } catch (const std::exception& e) {
            platform::Console::logf("error: %s", e.what());
            PageRunner::resetAfterError();
        }
        return;
    }
    const uint64_t until = canvas_->framesStarted() + static_cast<uint64_t>(frames);
    platform::RunLoop& loop = platform::RunLoop::main();
    while (frames < 0 || canvas_->framesStarted() < until) {
        if (keepRunning && !keepRunning()) {
            delegate_->applicationWillTerminate();
            return;
        }
        loop.runOnce(platform::RunLoop::Wait::forSource);
    }
}
