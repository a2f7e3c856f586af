// A toast and the loading alert drawn over the game by the screen compositor, headless: the
// composed screen shows the dark rounded toast near the bottom and the alert's panel over the
// dimmed game, and is written out as a screenshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/shell/BaseView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/Window.h"
#include "platform/window/PngWriter.h"
#include "sdk/web/KXLoadingAlertView.h"
#include "sdk/web/KXPlume.h"

namespace {

using platform::ui::Rect;

class OverGameScreenshotTest : public shelltest::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!shelltest::haveGL()) return;
        ASSERT_TRUE(shelltest::makeWhiteGame(view, window));
    }
    void TearDown() override {
        KXPlume::resetForTesting();
        platform::ui::Application::shared().setAlertHost(nullptr);
        if (window) {
            window->setRootView(nullptr);
            window->setHidden(true);
        }
        ShellTest::TearDown();
    }

    std::shared_ptr<BaseView> view;
    std::shared_ptr<platform::ui::Window> window;
};

TEST_F(OverGameScreenshotTest, AToastAndTheLoadingAlertShowOverTheGame) {
    SHELL_REQUIRE_GL();
    platform::ui::ScreenCompositor compositor(view);
    const auto toast = KXPlume::showWithText("网络繁忙，请稍候重试", view);
    platform::RunLoop::main().runFor(platform::fromSeconds(0.3));  // faded in
    ASSERT_EQ(toast->alpha(), 1);

    const std::vector<uint8_t> toastOnly = compositor.compose(*view->screen(), 1.5).readRGBA();
    const Rect box = toast->frame();
    // The box is dark (black at 0.8 over white) at its edge and has white text inside.
    EXPECT_LT(shelltest::whiteGamePixel(toastOnly, box.x() + 2, box.y() + 2)[0], 70);
    int light = 0;
    for (double x = box.x() + 10; x < box.maxX() - 10; x += 0.67)
        light += shelltest::whiteGamePixel(toastOnly, x, box.midY())[0] > 160;
    EXPECT_GT(light, 3) << "the toast's text";
    EXPECT_EQ(shelltest::whiteGamePixel(toastOnly, 10, 10), (std::vector<int>{255, 255, 255})) << "the game around it";
    // Its corners are rounded with a radius of 5: the game shows at each corner, the box just
    // inside the arc and along the edges.
    const double in = 0.4;
    for (const auto& [x, y] : {std::pair{box.x() + in, box.y() + in}, std::pair{box.maxX() - in, box.y() + in},
                               std::pair{box.x() + in, box.maxY() - in}, std::pair{box.maxX() - in, box.maxY() - in}})
        EXPECT_GT(shelltest::whiteGamePixel(toastOnly, x, y)[0], 200) << "a rounded corner at " << x << "," << y;
    EXPECT_LT(shelltest::whiteGamePixel(toastOnly, box.x() + in, box.midY())[0], 70) << "the left edge";
    EXPECT_LT(shelltest::whiteGamePixel(toastOnly, box.midX(), box.maxY() - in)[0], 70) << "the bottom edge";
    EXPECT_LT(shelltest::whiteGamePixel(toastOnly, box.x() + 2, box.maxY() - 2)[0], 70) << "inside an arc";

    auto host = std::make_shared<platform::ui::ScreenAlertHost>(Rect(0, 0, 480, 320));
    platform::ui::Application::shared().setAlertHost(host);
    auto loading = std::make_shared<KXLoadingAlertView>("正在加载");
    loading->show();
    platform::RunLoop::main().runOnce();
    const std::vector<uint8_t> both = compositor.compose(*view->screen(), 1.5).readRGBA();
    EXPECT_LT(shelltest::whiteGamePixel(both, 10, 10)[0], 200) << "the alert dims the game";
    EXPECT_GT(shelltest::whiteGamePixel(both, 240, 160)[0], 200) << "the alert's panel";
    EXPECT_LT(shelltest::whiteGamePixel(both, box.x() + 2, box.y() + 2)[0], 50) << "the toast under the dimming";

    std::string problem;
    const auto file = std::filesystem::path(testing::TempDir()) / "sdk-toast-and-loading.png";
    EXPECT_TRUE(platform::writePng(file, 720, 480, both.data(), platform::PixelRows::topFirst, problem)) << problem;
    EXPECT_GT(std::filesystem::file_size(file), 1000u);

    loading->dismiss();
    platform::RunLoop::main().runFor(platform::fromSeconds(3));
    EXPECT_FALSE(compositor.hasViewsOverGame()) << "both gone";
}

}  // namespace
