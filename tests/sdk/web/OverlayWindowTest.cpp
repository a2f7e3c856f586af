// The overlay window: its states and notifications on the test clock, touches during the
// slides, the status bar, the key window afterwards, replacement and late slide ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/web/KXWindow.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

class OverlayWindowTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        KXWindow::resetForTesting();
        app.setScreen({320, 480}, 2);
        app.setStatusBarHidden(false);
        game = std::make_shared<platform::ui::Window>();
        game->makeKeyAndVisible();
        floating = std::make_shared<platform::ui::Window>();
        floating->setWindowLevel(platform::ui::kWindowLevelNormal + 2);
        floating->setHidden(false);
        for (const char* name : {"kxg_sdk_msg_sdk_enter", "kxg_sdk_msg_sdk_exit"}) {
            platform::NotificationCenter::defaultCenter().addObserver(
                recorder, name, [](Recorder& r, const platform::Notification& n) { r.names.push_back(n.name); });
        }
        KXWindow::setUpdateTipsWindowHook([this] { ++tipsUpdates; });
    }
    void TearDown() override {
        KXWindow::resetForTesting();
        app.setStatusBarHidden(false);
        SdkTest::TearDown();
    }
    void advance(double seconds) { platform::RunLoop::main().runFor(platform::fromSeconds(seconds)); }

    struct Recorder {
        std::vector<std::string> names;
    };
    platform::ui::Application& app = platform::ui::Application::shared();
    std::shared_ptr<platform::ui::Window> game, floating;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    int tipsUpdates = 0;
    KXWindow& window = KXWindow::sharedIns();
};

TEST_F(OverlayWindowTest, APageSlidesUpTakesTouchesWhenUpAndSlidesDownOnDismissal) {
    auto page = std::make_shared<platform::ui::ViewController>();
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusNone);
    window.presentKXModalViewController(page);
    EXPECT_EQ(recorder->names, std::vector<std::string>{"kxg_sdk_msg_sdk_enter"});
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusPresenting);
    EXPECT_FALSE(window.isInSDK());
    EXPECT_TRUE(app.isStatusBarHidden());
    ASSERT_NE(window.kxWindow(), nullptr);
    EXPECT_EQ(window.kxWindow()->windowLevel(), platform::ui::kWindowLevelNormal + 3);
    EXPECT_TRUE(window.kxWindow()->isKeyWindow());
    EXPECT_EQ(page->view()->frame().y(), 480);
    EXPECT_FALSE(page->view()->isUserInteractionEnabled());
    EXPECT_EQ(tipsUpdates, 1);

    advance(0.25);
    EXPECT_NEAR(page->view()->frame().y(), 240, 30);  // half way, to a tick
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusPresenting);
    advance(0.3);
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusShown);
    EXPECT_TRUE(window.isInSDK());
    EXPECT_EQ(page->view()->frame().y(), 0);
    EXPECT_TRUE(page->view()->isUserInteractionEnabled());

    KXSharedInstance::sharedIns().setCurrShowNodeType(KXSharedInstance::kNodePay);
    KXSharedInstance::sharedIns().setCurrBusinessName("shop");
    KXSharedInstance::sharedIns().setCurrURLStr("file:///x");
    window.dismissKXWindow();
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusDismissing);
    EXPECT_FALSE(window.isInSDK());
    EXPECT_FALSE(page->view()->isUserInteractionEnabled());
    EXPECT_FALSE(app.isStatusBarHidden());
    EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), 0);
    EXPECT_EQ(KXSharedInstance::sharedIns().currBusinessName(), "");
    advance(0.6);
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusDismissed);
    EXPECT_EQ(window.kxWindow(), nullptr);
    EXPECT_EQ(window.rootViewController(), nullptr);
    EXPECT_EQ(page->view()->superview(), nullptr);
    EXPECT_TRUE(game->isKeyWindow()) << "the game's window, not the floating button's";
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), "");
    EXPECT_EQ(recorder->names, (std::vector<std::string>{"kxg_sdk_msg_sdk_enter", "kxg_sdk_msg_sdk_exit"}));
    EXPECT_EQ(tipsUpdates, 2);
}

TEST_F(OverlayWindowTest, AHiddenStatusBarStaysHiddenAndAReplacementKeepsWhatTheGameHad) {
    app.setStatusBarHidden(true);
    window.presentKXModalViewController(std::make_shared<platform::ui::ViewController>());
    advance(0.6);
    window.dismissKXWindow();
    advance(0.6);
    EXPECT_TRUE(app.isStatusBarHidden());

    app.setStatusBarHidden(false);
    window.presentKXModalViewController(std::make_shared<platform::ui::ViewController>());
    window.presentKXModalViewController(std::make_shared<platform::ui::ViewController>());
    advance(0.6);
    window.dismissKXWindow();
    advance(0.6);
    EXPECT_FALSE(app.isStatusBarHidden());
}

TEST_F(OverlayWindowTest, AReplacementPostsNoExitAndTheOldSlideEndsWithoutEffect) {
    auto first = std::make_shared<platform::ui::ViewController>();
    auto second = std::make_shared<platform::ui::ViewController>();
    window.presentKXModalViewController(first);
    advance(0.3);
    window.presentKXModalViewController(second);
    advance(0.3);  // the first slide would have ended here
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusPresenting);
    EXPECT_FALSE(second->view()->isUserInteractionEnabled());
    advance(0.3);
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusShown);
    EXPECT_EQ(window.rootViewController(), second);
    EXPECT_EQ(recorder->names, (std::vector<std::string>{"kxg_sdk_msg_sdk_enter", "kxg_sdk_msg_sdk_enter"}));
}

TEST_F(OverlayWindowTest, ADismissalDuringThePresentationSlideWins) {
    auto page = std::make_shared<platform::ui::ViewController>();
    window.presentKXModalViewController(page);
    advance(0.2);
    window.dismissKXWindow();
    advance(0.35);  // past the end of the presentation slide
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusDismissing);
    advance(0.2);
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusDismissed);
    EXPECT_FALSE(window.isInSDK());
}

TEST_F(OverlayWindowTest, DismissingAnotherControllerOnlyTakesItsViewOut) {
    auto page = std::make_shared<platform::ui::ViewController>();
    window.presentKXModalViewController(page);
    advance(0.6);
    auto other = std::make_shared<platform::ui::ViewController>();
    page->view()->addSubview(other->view());
    window.dismissKXModalViewController(other);
    EXPECT_EQ(other->view()->superview(), nullptr);
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusShown);
    EXPECT_TRUE(app.isStatusBarHidden());
}

}  // namespace
