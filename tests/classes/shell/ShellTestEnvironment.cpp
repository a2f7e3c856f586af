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

std::unique_ptr<platform::GLContext> context;

class GLEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { context = platform::GLContext::create(); }
    void TearDown() override {
        BaseView::resetClassState();
        context.reset();
    }
};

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
    g->fillRect(0, 0, 720, 480);
    return true;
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
