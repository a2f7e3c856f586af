// What the screen shows: the game's frame alone, or with the UI layer's views (the loading
// overlay, alerts) drawn over it without touching the game's own frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ShellTestSupport.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/shell/BaseView.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/Window.h"

namespace shelltest {
namespace {

using platform::ui::Rect;

std::vector<int> pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

class ScreenTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!haveGL()) return;
        ASSERT_TRUE(makeWhiteGame(view, window));
    }
    void TearDown() override {
        OrvelAPI::hideProgress();
        if (window) {
            window->setRootView(nullptr);
            window->setHidden(true);
        }
        ShellTest::TearDown();
    }

    std::shared_ptr<BaseView> view;
    std::shared_ptr<platform::ui::Window> window;
};

TEST_F(ScreenTest, TheGameAloneIsShownAsItIs) {
    SHELL_REQUIRE_GL();
    platform::ui::ScreenCompositor compositor(view);
    EXPECT_FALSE(compositor.hasViewsOverGame());
    EXPECT_EQ(&compositor.compose(*view->screen(), 1.5), view->screen());
}

TEST_F(ScreenTest, TheLoadingOverlayDimsTheShownScreenButNotTheGamesFrame) {
    SHELL_REQUIRE_GL();
    platform::ui::ScreenCompositor compositor(view);
    OrvelAPI::showProgress("载入中", view);
    ASSERT_TRUE(compositor.hasViewsOverGame());
    const platform::ScreenFramebuffer& shown = compositor.compose(*view->screen(), 1.5);
    ASSERT_NE(&shown, view->screen());
    const std::vector<uint8_t> shownPixels = shown.readRGBA();
    const std::vector<int> dimmed = pixelAt(shownPixels, 720, 10, 10);
    EXPECT_NEAR(dimmed[0], 128, 3);  // white under half-transparent black
    EXPECT_EQ(dimmed[3], 255);
    // The game's own frame keeps what the game drew.
    EXPECT_EQ(pixelAt(view->screen()->readRGBA(), 720, 10, 10), (std::vector<int>{255, 255, 255, 255}));
    // The engine's drawing goes on into the game's screen afterwards.
    Graphics* g = view->getCurGraphics();
    g->bindSelfBuffer();
    g->setColor(0x000000FF);
    g->fillRect(0, 0, 4, 4);
    EXPECT_EQ(pixelAt(view->screen()->readRGBA(), 720, 1, 1), (std::vector<int>{0, 0, 255, 255}));

    OrvelAPI::hideProgress();
    EXPECT_FALSE(compositor.hasViewsOverGame());
    EXPECT_EQ(&compositor.compose(*view->screen(), 1.5), view->screen());
}

TEST_F(ScreenTest, WindowsBelowTheGamesWindowDoNotShow) {
    SHELL_REQUIRE_GL();
    auto below = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
    below->setBackgroundColor({1, 0, 0, 1});
    below->makeKeyAndVisible();
    window->makeKeyAndVisible();  // the game's window back on top
    platform::ui::ScreenCompositor compositor(view);
    const std::vector<uint8_t> pixels = compositor.compose(*view->screen(), 1.5).readRGBA();
    EXPECT_EQ(pixelAt(pixels, 720, 100, 100), (std::vector<int>{255, 255, 255, 255}));
    below->setHidden(true);
}

TEST_F(ScreenTest, AnAlertIsDrawnOverTheGame) {
    SHELL_REQUIRE_GL();
    auto host = std::make_shared<platform::ui::ScreenAlertHost>(Rect(0, 0, 480, 320));
    platform::ui::Application::shared().setAlertHost(host);
    platform::ui::ScreenCompositor compositor(view);
    OrvelAPI::showMessageView("提示");
    const std::vector<uint8_t> pixels = compositor.compose(*view->screen(), 1.5).readRGBA();
    // Outside the panel: dimmed; the panel's middle: light.
    EXPECT_LT(pixelAt(pixels, 720, 5, 5)[0], 200);
    EXPECT_GT(pixelAt(pixels, 720, 360, 240)[0], 200);
    host.reset();
    platform::ui::Application::shared().setAlertHost(nullptr);
}

}  // namespace
}  // namespace shelltest
