#include <memory>

#include "ShellTestSupport.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/PageRunner.h"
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
