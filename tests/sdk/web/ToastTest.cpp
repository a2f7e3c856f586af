// Toasts on the test clock: their size and place, fade-in, stay and fade-out, replacement by a
// newer toast, the tab bar moving them, and the SDK's message helper that picks their view.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sdk/web/KXPlume.h"
#include "sdk/web/KXUIUtil.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using platform::ui::Rect;
using platform::ui::View;

// Each test gets a 480 by 320 parent view to hold toasts; the shared toast is reset before the
// base fixture tears down, so one test's toast and timers do not carry into the next.
class ToastTest : public sdktest::SdkTest {
  protected:
    void TearDown() override {
        KXPlume::resetForTesting();
        SdkTest::TearDown();
    }
    // Runs the main run loop for the given time, which is what moves fade and stay timers forward;
    // nothing advances between calls.
    void advance(double seconds) { platform::RunLoop::main().runFor(platform::fromSeconds(seconds)); }
    // A toast counts as shown while it has a superview; it is detached when it is removed or
    // replaced.
    static bool isUp(const std::shared_ptr<KXPlume>& toast) { return toast->superview() != nullptr; }

    std::shared_ptr<View> parent = std::make_shared<View>(Rect(0, 0, 480, 320));
};

TEST_F(ToastTest, AOneWordToastIsAMinimumHeightBoxNearTheBottom) {
    const auto toast = KXPlume::showWithText("ok", parent);
    ASSERT_TRUE(toast);
    EXPECT_EQ(KXPlume::sharedToast(), toast);
    const Rect frame = toast->frame();
    // 38 is the minimum height, even though one word of 14-point text is shorter. The width is the
    // label plus 20. The box is centred with a floor: a width of 41 gives x = floor(439 / 2) =
    // 219. y = 320 - 38 - 20 = 262, which leaves 20 points below it.
    EXPECT_EQ(frame.height(), 38);
    EXPECT_EQ(frame.width(), toast->label().frame().width() + 20);
    EXPECT_EQ(frame.x(), std::floor((480 - frame.width()) / 2));
    EXPECT_EQ(frame.y(), 320 - 38 - 20);
    EXPECT_EQ(toast->label().text(), "ok");
    EXPECT_EQ(toast->label().fontSize(), 14);
    EXPECT_EQ(toast->backgroundColor(), (platform::ui::Color{0, 0, 0, 0.8}));
    // The console holds a line tagged 1 with a frame at the origin, and a line tagged 2 with the
    // frame after placement.
    EXPECT_TRUE(console.contains("1 frame:{{0, 0}, {"));
    EXPECT_TRUE(console.contains("2 frame:{{"));
}

TEST_F(ToastTest, ALongTextWrapsWithinTheParentLessForty) {
    std::string text;
    // Twelve repeats of a long phrase cannot fit on one line of 440 points, so the label wraps and
    // newlines are put into its text.
    for (int i = 0; i < 12; ++i)
        text += "网络繁忙，请稍候重试 ";
    const auto toast = KXPlume::showWithText(text, parent);
    const Rect label = toast->label().frame();
    EXPECT_LE(label.width(), 480 - 40);
    EXPECT_GT(label.height(), 16) << "more than one line";
    // The toast's height is the wrapped label's height plus 20, which is above the 38 minimum.
    EXPECT_EQ(toast->frame().height(), label.height() + 20);
    EXPECT_NE(toast->label().text().find('\n'), std::string::npos);
}

TEST_F(ToastTest, FadesInStaysAndFadesOutOnTheClock) {
    const auto toast = KXPlume::showWithText("hello", parent);
    // Timeline from show: 0 s transparent, partway in at 0.1 s, fully in by 0.25 s, kept at 1
    // through 1.65 s, fading at 2.1 s, removed by 2.6 s.
    EXPECT_EQ(toast->alpha(), 0);
    advance(0.1);
    EXPECT_GT(toast->alpha(), 0.2);
    EXPECT_LT(toast->alpha(), 0.8);
    advance(0.15);  // 0.25 s: fully in
    EXPECT_EQ(toast->alpha(), 1);
    advance(1.4);  // 1.65 s: still fully visible
    EXPECT_EQ(toast->alpha(), 1);
    EXPECT_TRUE(isUp(toast));
    advance(0.45);  // 2.1 s: fading out
    EXPECT_LT(toast->alpha(), 1);
    EXPECT_TRUE(isUp(toast));
    advance(0.5);  // 2.6 s: gone
    EXPECT_FALSE(isUp(toast));
    // Once removed, the toast no longer observes the tab bar notification.
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(KXPlume::kTabBarShowingNotification), 0u);
}

TEST_F(ToastTest, ANewToastReplacesTheOldOneAtOnceAndNothingOfTheOldOneRunsAfter) {
    // Replacement is tried in each phase of the first toast: 0.1 s while fading in, 1.0 s while
    // staying, 2.0 s while fading out.
    for (const double replaceAfter : {0.1, 1.0, 2.0}) {  // while fading in, staying, fading out
        SCOPED_TRACE(replaceAfter);
        const auto first = KXPlume::showWithText("first", parent);
        advance(replaceAfter);
        // The alpha is recorded here so that later it can be shown unchanged, which proves that no
        // animation or timer of the replaced toast kept running.
        const double alphaAtReplacement = first->alpha();
        const auto second = KXPlume::showWithText("second", parent);
        EXPECT_FALSE(isUp(first));
        // The first toast is detached at once, not faded, so the parent holds only the second.
        EXPECT_EQ(parent->subviews().size(), 1u);
        // At 1.7 s after showing, the second toast is fully in and still before its fade-out. One
        // more second, at 2.7 s, takes it past removal.
        advance(0.2 + 1.5);  // the second is in and still staying
        EXPECT_EQ(first->alpha(), alphaAtReplacement) << "the first toast was left alone";
        EXPECT_FALSE(isUp(first));
        EXPECT_TRUE(isUp(second));
        EXPECT_EQ(second->alpha(), 1);
        advance(1.0);
        EXPECT_FALSE(isUp(second));
    }
}

TEST_F(ToastTest, TheTabBarMovesTheToastWhileItIsUp) {
    const auto toast = KXPlume::showWithText("tab", parent);
    auto& center = platform::NotificationCenter::defaultCenter();
    const double height = toast->frame().height();
    center.post(KXPlume::kTabBarShowingNotification, true);
    // While the tab bar shows, the bottom margin is 44 instead of 20. For a 38-point toast, y is
    // 238 rather than 262.
    EXPECT_EQ(toast->frame().y(), 320 - height - 44);
    center.post(KXPlume::kTabBarShowingNotification, false);
    EXPECT_EQ(toast->frame().y(), 320 - height - 20);
    // After 3 s the toast has been removed, so a later post must leave its frame where it was.
    advance(3);
    center.post(KXPlume::kTabBarShowingNotification, true);
    EXPECT_EQ(toast->frame().y(), 320 - height - 20) << "a removed toast observes nothing";
}

TEST_F(ToastTest, MessagesShowInTheTopMostControllerOfTheKeyWindow) {
    auto window = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
    auto root = std::make_shared<platform::ui::ViewController>();
    auto page = std::make_shared<platform::ui::ViewController>();
    auto navigation = std::make_shared<platform::ui::NavigationController>(page);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->presentViewController(navigation);
    // The presented navigation controller is what sits on top of root, and the page is its visible
    // controller, so the page is the top-most.
    EXPECT_EQ(KXUIUtil::topMostViewControllerOfWindow(window.get()), page.get());
    auto field = std::make_shared<platform::ui::TextField>(Rect(0, 0, 100, 30));
    page->view()->addSubview(field);
    field->becomeFirstResponder();

    // An empty message shows no toast and leaves the text field as first responder.
    KXUIUtil::alertWithMsg("");
    platform::RunLoop::main().runOnce();
    EXPECT_FALSE(KXPlume::sharedToast()) << "empty text shows nothing";
    EXPECT_TRUE(field->isFirstResponder());

    KXUIUtil::alertWithMsg("您登录过于频繁，请重新登录！");
    // alertWithMsg only schedules the toast. It appears after one pass of the main run loop,
    // inside the top-most controller's view, and the field loses first responder.
    EXPECT_FALSE(KXPlume::sharedToast()) << "shown from the main run loop";
    platform::RunLoop::main().runOnce();
    ASSERT_TRUE(KXPlume::sharedToast());
    EXPECT_EQ(KXPlume::sharedToast()->superview(), page->view().get());
    EXPECT_FALSE(field->isFirstResponder()) << "the keyboard went away";
    window->setHidden(true);
}

}  // namespace
