// The overlay window: its states and notifications on the test clock, touches during the
// slides, the status bar, the key window afterwards, replacement and late slide ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/web/KXWindow.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// The game's window is key. A floating window sits at the normal level +2. The SDK's enter and
// exit notifications are recorded in order, and tips window updates are counted through the hook.
class OverlayWindowTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        // Clears the shared KXWindow's state, so no earlier test's window or status carries over.
        KXWindow::resetForTesting();
        app.setScreen({320, 480}, 2);
        app.setStatusBarHidden(false);
        game = std::make_shared<platform::ui::Window>();
        game->makeKeyAndVisible();
        floating = std::make_shared<platform::ui::Window>();
        // The KX window is expected at +3 (see the first test), above this floating window.
        floating->setWindowLevel(platform::ui::kWindowLevelNormal + 2);
        floating->setHidden(false);
        for (const char* name : {"kxg_sdk_msg_sdk_enter", "kxg_sdk_msg_sdk_exit"}) {
            // The observer is tied to the recorder object. The lambda gets the recorder and
            // appends each notification name.
            platform::NotificationCenter::defaultCenter().addObserver(
                recorder, name, [](Recorder& r, const platform::Notification& n) { r.names.push_back(n.name); });
        }
        KXWindow::setUpdateTipsWindowHook([this] { ++tipsUpdates; });
    }
    void TearDown() override {
        KXWindow::resetForTesting();
        app.setStatusBarHidden(false);
        app.setShownOrientation(platform::ui::kOrientationPortrait);
        SdkTest::TearDown();
    }
    // Runs the main run loop for the given span on the test clock, so slides advance
    // deterministically.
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

// The enter notification is posted at once on presentation. isInSDK only becomes true when the
// slide has finished. The page starts at y 480, one screen height down, and ignores touches until
// it is up.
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

    // After 0.25 s the page is about half way, near 240 of 480. The tolerance of 30 allows for the
    // tick. By 0.55 s the slide has ended.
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
    // The node type and business name are cleared at once when the dismissal starts. The URL
    // string is cleared only when the slide ends (checked below).
    window.dismissKXWindow();
    EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusDismissing);
    EXPECT_FALSE(window.isInSDK());
    EXPECT_FALSE(page->view()->isUserInteractionEnabled());
    EXPECT_FALSE(app.isStatusBarHidden());
    EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), 0);
    EXPECT_EQ(KXSharedInstance::sharedIns().currBusinessName(), "");
    // Once the slide ends, the KX window and root controller are gone and the page's view is
    // detached. Key status returns to the game's window rather than the higher floating window.
    // Exit is posted, and the tips hook runs a second time.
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
    // A status bar the game had hidden stays hidden after the SDK leaves.
    app.setStatusBarHidden(true);
    window.presentKXModalViewController(std::make_shared<platform::ui::ViewController>());
    advance(0.6);
    window.dismissKXWindow();
    advance(0.6);
    EXPECT_TRUE(app.isStatusBarHidden());

    app.setStatusBarHidden(false);
    // Two presentations back to back: the second must not take the first's hidden bar as the
    // game's state, so the game's visible bar comes back.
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

// A dismissal 0.2 s into the presentation is not undone when the presentation slide's end passes.
// The status stays Dismissing and reaches Dismissed after the dismissal slide.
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

// Dismissing a controller other than the root one only detaches its view. The window stays shown
// and the status bar stays hidden.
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

// A view that counts the touches that begin on it.
class CountingView : public platform::ui::View {
  public:
    using View::View;
    // Counts only the beginning of each touch, so a tap adds one.
    void touchesBegan(const platform::ui::Touch&) override { ++began; }
    int began = 0;
};

class CountingController : public platform::ui::ViewController {
  public:
    // Installs a CountingView, which is what makes the static_cast in began() valid.
    void loadView() override { setView(std::make_shared<CountingView>()); }
    int began() { return static_cast<CountingView&>(*view()).began; }
};

// The box a view covers on the screen as shown.
platform::ui::Rect shownBox(const platform::ui::View& view) { return view.convertRectToScreen(view.bounds()); }

TEST_F(OverlayWindowTest, APageCoversTheScreenAsShownTakesEveryTapOnItAndSlidesItsHeight) {
    struct Case {
        const char* name;
        int shown;       // how the game holds the screen
        int sdkSetting;  // the SDK's orientation setting
        double w, h;     // the screen as shown
    } cases[] = {
        {"the game's landscape", platform::ui::kOrientationLandscapeRight, 4, 480, 320},
        {"landscape the other way", platform::ui::kOrientationLandscapeLeft, 5, 480, 320},
        {"portrait", platform::ui::kOrientationPortrait, 2, 320, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each case, since the previous case ended with the window dismissed.
        KXWindow::resetForTesting();
        app.setShownOrientation(c.shown);
        VIDuvuVez::defaultSDK().setOrientation(c.sdkSetting);
        auto gameView = std::make_shared<CountingView>();
        // The game window covers the screen as shown, so a touch the page missed would reach
        // gameView.
        game->setFrame({0, 0, c.w, c.h});
        game->setRootView(gameView);
        auto page = std::make_shared<CountingController>();
        window.presentKXModalViewController(page);

        // Up from below the bottom edge, over the height of the screen as shown.
        EXPECT_EQ(shownBox(*page->view()), platform::ui::Rect(0, c.h, c.w, c.h));
        advance(0.25);
        // Half way at 0.25 s, within a sixteenth of the height: in landscape, 160 ± 20.
        EXPECT_NEAR(shownBox(*page->view()).y(), c.h / 2, c.h / 16);
        advance(0.3);
        ASSERT_EQ(window.sdkStatus(), KXWindow::kStatusShown);
        EXPECT_EQ(shownBox(*page->view()), platform::ui::Rect(0, 0, c.w, c.h));
        EXPECT_EQ(page->view()->bounds(), platform::ui::Rect(0, 0, c.w, c.h)) << "laid out as shown";

        // Every quarter across and down, and the far corner, are the page's; none the game's.
        int taps = 0;
        // Five columns times three rows makes 15 taps, including points 0.5 from the far edges.
        // Each tap is a begin followed by an end at the same point.
        for (double x : {c.w / 8, c.w * 3 / 8, c.w * 5 / 8, c.w * 7 / 8, c.w - 0.5}) {
            for (double y : {c.h / 8, c.h * 7 / 8, c.h - 0.5}) {
                app.inject(platform::ui::TouchPhase::Began, {x, y});
                app.inject(platform::ui::TouchPhase::Ended, {x, y});
                ++taps;
            }
        }
        EXPECT_EQ(page->began(), taps);
        EXPECT_EQ(gameView->began, 0);

        // Down again by the same height.
        window.dismissKXWindow();
        advance(0.25);
        EXPECT_NEAR(shownBox(*page->view()).y(), c.h / 2, c.h / 16);
        advance(0.3);
        EXPECT_EQ(window.sdkStatus(), KXWindow::kStatusDismissed);
        // Detaches the game's root view so the next case can install its own.
        game->setRootView(nullptr);
    }
}

}  // namespace
