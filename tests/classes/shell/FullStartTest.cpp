// A full start on real script pages: the entry class is initialised and started once, every
// frame runs "run" then "draw" (whose result is dropped), a script error ends only its frame,
// and in a window the game takes a touch from the mouse.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ShellTestSupport.h"
#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/GameMain.h"
#include "classes/shell/MainCanvas.h"
#include "classes/shell/StageApplication.h"
#include "classes/shell/pvStageAppDelegate.h"
#include "platform/foundation/Console.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/window/FrameCapture.h"
#include "platform/window/SdlWindow.h"
#include "tests/fixtures/XvfbDisplay.h"

namespace shelltest {
namespace {

namespace fs = std::filesystem;

class FullStartTest : public ShellTest {
  protected:
    void useBundle(const char* name) {
        const fs::path root = fs::path(STAGE_BUNDLES_DIR) / name;
        PageRunner::setBundleRoot(root);
        OrvelAPI::setBundleRoot(root);
        registerScriptApi();
    }
};

TEST_F(FullStartTest, InitOnceThenRunAndDrawEveryFrame) {
    SHELL_REQUIRE_GL();
    useBundle("shelltest");
    platform::ConsoleCapture console;
    auto shell = StageApplication::launch();
    ASSERT_TRUE(shell);
    int deepest = 0;
    shell->canvas().setPresentHook([&](const platform::ScreenFramebuffer&) {
        // Between frames nothing is left on the stack: draw's result was dropped.
        deepest = std::max(deepest, PageRunner::stack().top());
    });
    shell->run(3);
    EXPECT_EQ(console.printed(), "clinit\ninit 1\nrun 1\ndraw 1\nrun 2\nrun 3\ndraw 3\n");
    EXPECT_TRUE(console.contains("error: SubString"));
    EXPECT_EQ(shell->canvas().framesStarted(), 3u);
    EXPECT_EQ(shell->canvas().framesPresented(), 2u);  // the failing frame is not presented
    EXPECT_EQ(deepest, 0);
    EXPECT_EQ(PageRunner::stack().top(), 0);
    ASSERT_NE(GameMain::entryClass(), nullptr);
    EXPECT_EQ(GameMain::entryClass()->className(), "scriptPages/PageMain");
}

TEST_F(FullStartTest, TheScreenShowsTheLaunchColourUntilTheGameDraws) {
    SHELL_REQUIRE_GL();
    useBundle("shelltest");
    platform::ConsoleCapture console;
    auto shell = StageApplication::launch();
    ASSERT_TRUE(shell);
    shell->run(1);
    const std::vector<uint8_t> pixels = shell->canvas().screen()->readRGBA();
    ASSERT_EQ(pixels.size(), 720u * 480u * 4u);
    EXPECT_NEAR(pixels[0], StageApplication::kLaunchRed * 255, 1);
    EXPECT_NEAR(pixels[2], StageApplication::kLaunchBlue * 255, 1);
    EXPECT_EQ(pixels[3], 255);
}

TEST_F(FullStartTest, InAWindowTheDemoRunsAndTakesATouch) {
    SHELL_REQUIRE_GL();
    fixtures::XvfbDisplay display;
    if (!display.running()) GTEST_SKIP() << "no X display for the window: " << display.problem();
    setenv("DISPLAY", display.name().c_str(), 1);
    useBundle("demo");
    platform::ConsoleCapture console;
    auto shell = StageApplication::launch();
    ASSERT_TRUE(shell);
    const platform::ScreenFramebuffer& screen = *shell->canvas().screen();
    auto window = platform::SdlWindow::open("stage", screen.width(), screen.height(), 1.5);
    ASSERT_TRUE(window);
    platform::FrameCapture capture;
    shell->canvas().setPresentHook([&](const platform::ScreenFramebuffer& presented) {
        capture.capture(presented);
        window->show(capture);
    });

    struct Forward : platform::WindowEvents {
        pvStageAppDelegate& delegate;
        explicit Forward(pvStageAppDelegate& d) : delegate(d) {}
        void touch(platform::ui::TouchPhase phase, platform::ui::Point p, int id) override {
            platform::ui::Application::shared().inject(phase, p, id);
        }
        void willResignActive() override { delegate.applicationWillResignActive(); }
        void didEnterBackground() override { delegate.applicationDidEnterBackground(); }
        void willEnterForeground() override { delegate.applicationWillEnterForeground(); }
        void didBecomeActive() override { delegate.applicationDidBecomeActive(); }
    } forward(shell->delegate());
    auto pump = [&] { return window->pumpEvents(forward); };

    auto push = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window->windowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    };
    shell->run(2, pump);
    push(SDL_MOUSEBUTTONDOWN, 300, 150);
    shell->run(2, pump);
    EXPECT_EQ(BaseView::getCurPointX(), 300);
    EXPECT_EQ(BaseView::getCurPointY(), 150);
    EXPECT_TRUE(BaseView::isPointAction(1, 290, 140, 20, 20));
    push(SDL_MOUSEBUTTONUP, 300, 150);
    shell->run(2, pump);
    EXPECT_EQ(BaseView::getPointReleasePosX(), 300);
    EXPECT_EQ(BaseView::getPointReleasePosY(), 150);
    EXPECT_EQ(BaseView::touchState().actionFlags, 0);

    EXPECT_GE(capture.frames(), 6u);
    EXPECT_TRUE(console.printed().find("frame 6") != std::string::npos) << console.printed();
    shell->canvas().setPresentHook({});
}

}  // namespace
}  // namespace shelltest
