/*
 * Creates one GL context for the whole test program through a global gtest environment, and
 * provides the per-test reset that ShellTest fixtures run. SetUp clears the run loop, view, script
 * machine and entry-class state, resets the device profile and a portrait 320 by 480 screen at
 * scale 2, installs a fresh headless alert host and makes the context current. makeWhiteGame and
 * whiteGamePixel build and read a white 480 by 320 point view at scale 1.5.
 */
#include <memory>

#include "ShellTestSupport.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/GameMain.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Application.h"

namespace shelltest {

namespace {

// Null when no context could be made; haveGL reports this, and GL tests skip.
std::unique_ptr<platform::GLContext> context;

class GLEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { context = platform::GLContext::create(); }
    void TearDown() override {
        // Class state is reset while the context still exists, before the context is released.
        BaseView::resetClassState();
        context.reset();
    }
};

// Registered during static initialisation, so gtest runs the environment around all of the
// program's tests.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new GLEnvironment());

}  // namespace

bool haveGL() {
    return context != nullptr;
}

bool makeWhiteGame(std::shared_ptr<BaseView>& view, std::shared_ptr<platform::ui::Window>& window) {
    BaseView::setCurContentScaleFactor(1.5);
    BaseView::setScreenOrientation(1);
    view = BaseView::create(platform::ui::Rect(0, 0, 480, 320));
    if (!view || !view->layoutSubviews()) return false;
    window = std::make_shared<platform::ui::Window>(platform::ui::Rect(0, 0, 480, 320));
    window->setRootView(view);
    window->makeKeyAndVisible();
    Graphics* g = view->getCurGraphics();
    g->setColor(0x00FFFFFF);
    // A rectangle of 720 by 480 pixels is the whole 480 by 320 point screen at scale 1.5.
    g->fillRect(0, 0, 720, 480);
    return true;
}

std::vector<int> whiteGamePixel(const std::vector<uint8_t>& rgba, double x, double y) {
    // Points are scaled by 1.5 and truncated, and rows are 720 pixels wide, so this only fits a
    // makeWhiteGame screen: point (100.5, 100.5) reads pixel (150, 150).
    const int px = static_cast<int>(x * 1.5), py = static_cast<int>(y * 1.5);
    const size_t at = (static_cast<size_t>(py) * 720 + static_cast<size_t>(px)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

void ShellTest::SetUp() {
    platform::RunLoop::main().discardAll();
    BaseView::resetClassState();
    PageRunner::resetMachine();
    GameMain::resetEntryClass();
    platform::DeviceProfile::setCurrent(platform::DeviceProfile{});
    OrvelAPI::forgetIpadAnswer();
    auto& app = platform::ui::Application::shared();
    app.setScreen({320, 480}, 2);
    app.setStatusBarOrientation(platform::ui::kOrientationPortrait);
    app.setShownOrientation(platform::ui::kOrientationPortrait);
    alerts = std::make_shared<platform::ui::HeadlessAlertHost>();
    app.setAlertHost(alerts);
    if (context) context->makeCurrent();
}

void ShellTest::TearDown() {
    BaseView::resetClassState();
    platform::RunLoop::main().discardAll();
    PageRunner::resetMachine();
    GameMain::resetEntryClass();
    platform::ui::Application::shared().setAlertHost(nullptr);
}

}  // namespace shelltest
