// The loading alert: shown from the main run loop with its spinner below the middle, and
// dismissed again; a dismissal of one never shown does nothing.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/Window.h"
#include "sdk/web/KXLoadingAlertView.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// Each test gets a fresh ScreenAlertHost with a 480×320 screen, installed on the shared
// application, so alerts raised by KXLoadingAlertView land on a host whose shown count and top
// window the test can read.
class LoadingAlertTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        platform::ui::Application::shared().setAlertHost(host);
    }
    void TearDown() override {
        // The host is cleared before the base tear-down so that no later test shows its alerts on
        // this fixture's host.
        platform::ui::Application::shared().setAlertHost(nullptr);
        SdkTest::TearDown();
    }
    std::shared_ptr<platform::ui::ScreenAlertHost> host =
        std::make_shared<platform::ui::ScreenAlertHost>(platform::ui::Rect(0, 0, 480, 320));
};

// show() only queues the alert. It becomes visible after one pass of the main run loop, with the
// title and no buttons.
TEST_F(LoadingAlertTest, ShowsATitleWithASpinnerAndGoesAgain) {
    auto loading = std::make_shared<KXLoadingAlertView>("正在加载");
    loading->show();
    EXPECT_FALSE(loading->alert().isVisible()) << "shown from the main run loop";
    platform::RunLoop::main().runOnce();
    ASSERT_TRUE(loading->alert().isVisible());
    EXPECT_EQ(loading->alert().title(), "正在加载");
    EXPECT_EQ(loading->alert().numberOfButtons(), 0);
    EXPECT_EQ(host->shownCount(), 1u);
    auto* spinner = loading->spinner();
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->style(), platform::ui::ActivityIndicatorView::Style::WhiteLarge);
    const platform::ui::Rect panel = loading->alert().contentView()->bounds();
    // The spinner sits centred across the alert's content panel and 10 points below its vertical
    // middle.
    EXPECT_EQ(spinner->center().x, panel.width() / 2);
    EXPECT_EQ(spinner->center().y, panel.height() / 2 + 10);
    EXPECT_EQ(spinner->window(), host->topWindow()) << "the spinner is in the alert on the screen";

    // Showing an alert that is already up must not add a second spinner, so the panel still holds
    // exactly one subview.
    loading->show();  // again: one spinner
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(loading->alert().contentView()->subviews().size(), 1u);

    // Dismissal also waits for a run loop pass. It then hides the alert, stops the spinner and
    // takes the host's shown count back to zero.
    loading->dismiss();
    platform::RunLoop::main().runOnce();
    EXPECT_FALSE(loading->alert().isVisible());
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(host->shownCount(), 0u);
}

TEST_F(LoadingAlertTest, DismissingOneNeverShownDoesNothing) {
    // Built with no title and never shown, so no spinner is ever made and spinner() stays null.
    auto loading = std::make_shared<KXLoadingAlertView>(std::nullopt);
    loading->dismiss();
    platform::RunLoop::main().runOnce();
    EXPECT_FALSE(loading->alert().isVisible());
    EXPECT_EQ(host->shownCount(), 0u);
    EXPECT_FALSE(loading->spinner());
}

}  // namespace
