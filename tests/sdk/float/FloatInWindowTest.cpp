// The floating button in a desktop window, as the runtime shows a landscape game: a real SDL
// window (offscreen) whose mouse events reach the UI layer through the window's event path,
// the button's window laid out on the upright phone screen in the SDK's landscape and drawn
// turned onto the shown frame by the compositor. The mouse drags the button, which follows it
// and docks at the nearer edge; a click opens the menu beside it; a click on an item asks for
// the item's page.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "ShellTestSupport.h"
#include "classes/shell/BaseView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/window/FrameCapture.h"
#include "platform/window/SdlWindow.h"
#include "sdk/core/KXNodeController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/float/KXFloatController.h"
#include "sdk/float/KXFloatSide.h"
#include "sdk/float/KXFloatViewController.h"
#include "sdk/float/KXFloatWindow.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/web/KXUiPaths.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/sdk/float/FloatTestProject.h"

namespace {

using platform::ui::Application;
using platform::ui::Point;

constexpr double kPixelsPerPoint = 1.5;

// The window's events handed to the UI layer, as the runtime hands them.
struct ToApplication : platform::WindowEvents {
    void touch(platform::ui::TouchPhase phase, Point point, int id) override {
        Application::shared().inject(phase, point, id);
    }
    void keyboard(const SDL_Event&) override {}
    void willResignActive() override {}
    void didEnterBackground() override {}
    void willEnterForeground() override {}
    void didBecomeActive() override {}
};

class FloatInWindow : public shelltest::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!shelltest::haveGL()) return;
        ASSERT_TRUE(shelltest::makeWhiteGame(game, gameWindow));
        // As the shell holds a landscape game on a 320 x 480 phone, with the SDK in landscape.
        Application& app = Application::shared();
        app.setScreen({320, 480}, 2);
        app.setStatusBarOrientation(platform::ui::kOrientationLandscapeRight);
        app.setShownOrientation(platform::ui::kOrientationLandscapeRight);
        VIDuvuVez::resetForTesting();
        KXSharedInstance::resetForTesting();
        VIDuvuVez::defaultSDK().setOrientation(4);
        VIDuvuVez::defaultSDK().setIsShowFloatButton(true);
        platform::UserDefaults::setStandardHome(home.path());
        sdk::setBundleDirectory(bundle.path());
        KXUiPaths::setSources({.isInstalled = [] { return false; }, .defaultProjectName = [] { return std::string("proj"); }});
        platform::ui::clearUiImageCache();
        const auto project = bundle / "kxgame/ui/proj";
        floattest::writeFloatProject(project);

        // The floating button's side, and the pages it asks for.
        VIDuvuVezHooks hooks;
        KXFloatSide::install(hooks);
        VIDuvuVezHooks::install(hooks);
        KXNodeController::Sources sources;
        sources.entryUrlByApiName = [](std::string_view api) {
            return api == "center" ? std::string() : std::string(api) + "/index.html";
        };
        KXNodeController::setSources(sources);
        KXTipsPageHooks pageHooks;
        pageHooks.presentPage = [this](const std::string& page) { pages.push_back(page); };
        KXTipsPageHooks::install(pageHooks);

        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = platform::SdlWindow::open("stage", 720, 480, kPixelsPerPoint);
        ASSERT_TRUE(window);
        compositor = std::make_unique<platform::ui::ScreenCompositor>(game);
    }
    void TearDown() override {
        compositor.reset();
        window.reset();
        VIDuvuVezHooks::install({});
        KXFloatController::resetForTesting();
        KXFloatMenu::setEntryUrlResolver({});
        KXNodeController::setSources({});
        KXTipsPageHooks::install({});
        KXUiPaths::setSources({});
        sdk::setBundleDirectory({});
        platform::ui::clearUiImageCache();
        VIDuvuVez::resetForTesting();
        KXSharedInstance::resetForTesting();
        Application::shared().setShownOrientation(platform::ui::kOrientationPortrait);
        if (gameWindow) {
            gameWindow->setRootView(nullptr);
            gameWindow->setHidden(true);
        }
        ShellTest::TearDown();
    }

    // Mouse events at points of the shown frame, queued on SDL and taken as the runtime takes them.
    void mouse(Uint32 type, Point at) {
        SDL_Event e{};
        e.type = type;
        const int x = static_cast<int>(at.x * kPixelsPerPoint), y = static_cast<int>(at.y * kPixelsPerPoint);
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = window->windowId();
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = window->windowId();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        ASSERT_TRUE(window->pumpEvents(events));
    }
    void click(Point at) {
        mouse(SDL_MOUSEBUTTONDOWN, at);
        mouse(SDL_MOUSEBUTTONUP, at);
    }
    // One frame as the runtime shows it: composed, then shown in the window.
    std::vector<uint8_t> frame() {
        const platform::ScreenFramebuffer& shown = compositor->compose(*game->screen(), kPixelsPerPoint);
        capture.capture(shown);
        window->show(capture);
        return shown.readRGBA();
    }
    static void advance(double seconds) { platform::RunLoop::main().runFor(platform::fromSeconds(seconds)); }
    static std::shared_ptr<KXFloatWindow> floatWindow() { return KXFloatController::windowFloat(); }
    // The button's middle on the shown frame.
    static Point buttonOnScreen() {
        const KXFloatButton& button = *floatWindow()->rootFloatViewController()->floatButton();
        return button.convertPointToScreen(button.bounds().mid());
    }

    std::shared_ptr<BaseView> game;
    std::shared_ptr<platform::ui::Window> gameWindow;
    std::unique_ptr<platform::SdlWindow> window;
    std::unique_ptr<platform::ui::ScreenCompositor> compositor;
    platform::FrameCapture capture;
    ToApplication events;
    testing_support::TempDir home, bundle;
    std::vector<std::string> pages;
};

TEST_F(FloatInWindow, TheMouseDragsTheButtonDocksItOpensTheMenuAndAnItem) {
    SHELL_REQUIRE_GL();
    // Made at start-up and shown after a login, through the public API's hooks.
    const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    hooks.createFloatWindow();
    hooks.showFloatWindow(true);
    ASSERT_TRUE(floatWindow());
    ASSERT_FALSE(floatWindow()->isHidden());
    // Docked at the right edge, half way down: on the upright screen, at its bottom.
    EXPECT_EQ(floatWindow()->frame(), platform::ui::Rect(135, 430, 50, 50));
    EXPECT_EQ(buttonOnScreen(), (Point{455, 160}));
    std::vector<uint8_t> shown = frame();
    EXPECT_GT(shelltest::whiteGamePixel(shown, 455, 160)[0], 220) << "the orange button at the right edge";
    EXPECT_LT(shelltest::whiteGamePixel(shown, 455, 160)[2], 80);

    // A click opens the menu to the button's left; the button stays where it was.
    click({455, 160});
    advance(0.25);
    EXPECT_EQ(floatWindow()->floatButtonState(), 1);
    EXPECT_EQ(buttonOnScreen(), (Point{455, 160}));
    const double mw = floatWindow()->rootFloatViewController()->menuViewWidth();
    shown = frame();
    EXPECT_LT(shelltest::whiteGamePixel(shown, 455, 160)[0], 80) << "the expanded icon";
    EXPECT_LT(shelltest::whiteGamePixel(shown, 430 - mw + 3, 137)[0], 60) << "the menu's background";
    EXPECT_GT(shelltest::whiteGamePixel(shown, 430 - mw + 7 + 25, 150)[0], 200) << "the first item's icon";

    // Pressed a point right of the middle and moved: the menu closes at once and the button
    // follows the mouse.
    mouse(SDL_MOUSEBUTTONDOWN, {456, 160});
    mouse(SDL_MOUSEMOTION, {400, 180});
    EXPECT_EQ(floatWindow()->floatButtonState(), 0);
    EXPECT_EQ(floatWindow()->rootFloatViewController()->menuView(), nullptr);
    EXPECT_EQ(buttonOnScreen(), (Point{399, 180}));
    mouse(SDL_MOUSEMOTION, {150, 210});
    EXPECT_EQ(buttonOnScreen(), (Point{149, 210}));
    shown = frame();
    EXPECT_GT(shelltest::whiteGamePixel(shown, 149, 210)[0], 220) << "drawn under the mouse";
    EXPECT_LT(shelltest::whiteGamePixel(shown, 149, 210)[2], 80);
    EXPECT_EQ(shelltest::whiteGamePixel(shown, 455, 160), (std::vector<int>{255, 255, 255}));
    // Let go in the left half: it docks at the left edge.
    mouse(SDL_MOUSEBUTTONUP, {150, 210});
    advance(0.25);
    EXPECT_EQ(buttonOnScreen(), (Point{25, 210}));

    // A click opens the menu to its right; a click on an item asks for that item's page and
    // closes the menu.
    click({25, 210});
    advance(0.25);
    ASSERT_EQ(floatWindow()->floatButtonState(), 1);
    shown = frame();
    EXPECT_LT(shelltest::whiteGamePixel(shown, 50 + mw - 3, 212)[0], 60) << "the menu's background to its right";
    const auto& items = floatWindow()->rootFloatViewController()->menu()->items();
    ASSERT_EQ(items.size(), 3u);
    const Point bbs = items[1]->convertPointToScreen(items[1]->bounds().mid());
    EXPECT_EQ(bbs, (Point{50 + 17 + 50 + 25, 210}));
    click(bbs);
    EXPECT_EQ(pages, std::vector<std::string>{"bbs/index.html"});
    EXPECT_EQ(KXSharedInstance::sharedIns().currBusinessName(), "bbs");
    advance(0.25);
    EXPECT_EQ(floatWindow()->floatButtonState(), 0);

    // An item whose page the UI project lacks opens nothing.
    click({25, 210});
    advance(0.25);
    const auto& again = floatWindow()->rootFloatViewController()->menu()->items();
    click(again[0]->convertPointToScreen(again[0]->bounds().mid()));
    EXPECT_EQ(pages.size(), 1u);
}

}  // namespace
