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
#include "classes/engine/api/BaseInput.h"
#include "classes/engine/api/BasePaint.h"
#include "classes/engine/api/BaseRes.h"
#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/GameMain.h"
#include "classes/shell/MainCanvas.h"
#include "classes/shell/StageApplication.h"
#include "classes/shell/ViewStatus.h"
#include "classes/shell/WindowToApplication.h"
#include "classes/shell/pvStageAppDelegate.h"
#include "classes/sdkbridge/KxIOSAPI.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/window/FrameCapture.h"
#include "platform/window/SdlWindow.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/fixtures/XvfbDisplay.h"
#include "tests/platform/foundation/TempDir.h"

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

TEST_F(FullStartTest, EngineStartHandsTheScreenAndFontToTheScriptApiAndStartsTheLoader) {
    SHELL_REQUIRE_GL();
    useBundle("shelltest");
    platform::ConsoleCapture console;
    auto shell = StageApplication::launch();
    ASSERT_TRUE(shell);
    EXPECT_FALSE(ResManager::isRunning());
    shell->run(1);
    const auto& screen = shell->canvas().getCurGraphicsShared();
    ASSERT_TRUE(screen);
    EXPECT_EQ(BasePaint::getCurGraphics(), screen);
    EXPECT_EQ(BaseRes::getGraphics(), screen);
    EXPECT_EQ(SysDef::getFont(), shell->canvas().getCurFont());
    EXPECT_TRUE(ResManager::isRunning());
    shell.reset();
    EXPECT_FALSE(ResManager::isRunning()) << "the loader thread stops with the application";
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
    // The demo starts its SDK (with no settings it gets no answer): in a home of its own, and
    // leaving this process's signal handling alone.
    testing_support::TempDir home;
    const fs::path previousHome = platform::UserDefaults::standardHome();
    platform::UserDefaults::setStandardHome(home.path());
    VIDuvuVez::defaultSDK().setCrashLogEnable(false);
    useBundle("demo");
    platform::ConsoleCapture console;
    auto shell = StageApplication::launch();
    ASSERT_TRUE(shell);
    const platform::ScreenFramebuffer& screen = *shell->canvas().screen();
    auto window = platform::SdlWindow::open("stage", screen.width(), screen.height(), 1.5);
    ASSERT_TRUE(window);
    platform::FrameCapture capture;
    // As the executable shows it: the UI layer's windows drawn over the game's frame.
    platform::ui::ScreenCompositor compositor(shell->canvas().weak_from_this());
    shell->canvas().setPresentHook([&](const platform::ScreenFramebuffer& presented) {
        capture.capture(compositor.compose(presented, BaseView::getCurContentScaleFactor()));
        window->show(capture);
    });

    WindowToApplication forward(shell->delegate());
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
    EXPECT_EQ(BaseView::touchState().actionFlags, 0);
    EXPECT_FALSE(BaseInput::isTextEntryShown());
    // The red of a pixel of the shown frame, counted from the top.
    auto redAt = [&](int x, int yFromTop) {
        const int row = capture.height() - 1 - yFromTop;  // rows are bottom first
        return capture.pixels()[(static_cast<size_t>(row) * capture.width() + x) * 4];
    };
    EXPECT_LT(redAt(100, 120), 64) << "the game's dark background";

    // A tap on the demo's name button (top right) opens its text-entry dialog.
    push(SDL_MOUSEBUTTONDOWN, 600, 48);
    shell->run(2, pump);
    push(SDL_MOUSEBUTTONUP, 600, 48);
    shell->run(2, pump);
    EXPECT_TRUE(BaseInput::isTextEntryShown());
    // The dialog's white text field lies across the top of the shown frame.
    EXPECT_GT(redAt(100, 120), 240) << "the text-entry dialog is drawn over the game";

    // Minimised: the game pauses while the timer goes on; restored: it goes on.
    auto pushWindow = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window->windowId();
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    const uint64_t before = shell->canvas().framesStarted();
    int passes = 0;
    shell->run(1, [&] { return pump() && ++passes < 30; });
    EXPECT_EQ(BaseView::getViewStatus(), kViewStatusBackground);
    EXPECT_EQ(shell->canvas().framesStarted(), before);
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    shell->run(1, pump);
    EXPECT_EQ(BaseView::getViewStatus(), kViewStatusActive);
    EXPECT_EQ(shell->canvas().framesStarted(), before + 1);

    EXPECT_GE(capture.frames(), 6u);
    EXPECT_TRUE(console.printed().find("stage demo: init") != std::string::npos) << console.printed();
    shell->canvas().setPresentHook({});
    KxIOSAPI::resetForTesting();
    KXMoveUserController::waitUntilDone();
    VIDuvuVez::resetForTesting();
    platform::UserDefaults::setStandardHome(previousHome);
}

}  // namespace
}  // namespace shelltest
