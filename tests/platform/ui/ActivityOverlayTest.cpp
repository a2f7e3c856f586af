/*
 * Tests ActivityOverlay, which covers a view with a translucent black backdrop tagged kBackdropTag
 * holding a spinner and a label. show() puts the backdrop in the view's own coordinates and
 * replaces any backdrop already in that view's subtree, hide() removes it at once, and
 * hideAnimated() lets it fade and then leaves it to remove itself. The ActivityOverlayTouches
 * fixture installs a virtual clock and drains the main run loop, so fades move only when advance()
 * runs the loop. Taps injected through the application show which view receives touches while a
 * backdrop is up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/ActivityOverlay.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

// Counts every descendant tagged kBackdropTag, at any depth but not the view itself; the bool
// comparison adds 0 or 1. The tests use it to prove exactly one backdrop or none is left.
int backdropsIn(const View& view) {
    int count = 0;
    for (const auto& sub : view.subviews())
        count += (sub->tag() == ActivityOverlay::kBackdropTag) + backdropsIn(*sub);
    return count;
}

// Traced from the cases: the 481.9 x 321.7 bounds are cut to 481 x 321, so the spinner x is (481 -
// 32) / 2 = 224.5, cut to 224. For 21 x 11, (21 - 32) / 2 = -5.5 becomes -5, not -6. The label
// always sits 32 points below the spinner's top, e.g. -10 + 32 = 22, and 5 points right of a
// centred 80-point width.
TEST(ActivityOverlay, LaysOutInWholePointsOverTheView) {
    struct Case {
        Size bounds;
        Rect backdrop;
        Rect spinner;
        Rect label;
    };
    const Case cases[] = {
        {{480, 320}, Rect(0, 0, 480, 320), Rect(224, 144, 32, 32), Rect(205, 176, 80, 20)},
        // Fractions are cut off before the arithmetic.
        {{481.9, 321.7}, Rect(0, 0, 481, 321), Rect(224, 144, 32, 32), Rect(205, 176, 80, 20)},
        // Smaller than the spinner: halves are cut toward zero, not down.
        {{21, 11}, Rect(0, 0, 21, 11), Rect(-5, -10, 32, 32), Rect(-24, 22, 80, 20)},
        {{0, 0}, Rect(0, 0, 0, 0), Rect(-16, -16, 32, 32), Rect(-35, 16, 80, 20)},
    };
    for (const Case& c : cases) {
        // The frame origin (7, 9) shows up in none of the expected frames, which proves the
        // overlay lays out against the view's bounds and not its frame.
        auto view = std::make_shared<View>(Rect(Point{7, 9}, c.bounds));
        ActivityOverlay overlay;
        overlay.show(view, "Loading");
        ASSERT_TRUE(overlay.isShowing());
        // Streaming c.bounds names the failing case, because all four cases run inside one test.
        EXPECT_EQ(overlay.backdrop()->frame(), c.backdrop) << c.bounds;
        EXPECT_EQ(overlay.spinner()->frame(), c.spinner) << c.bounds;
        EXPECT_EQ(overlay.label()->frame(), c.label) << c.bounds;
    }
}

TEST(ActivityOverlay, LooksLikeALoadingOverlay) {
    auto view = std::make_shared<View>(Rect(0, 0, 480, 320));
    view->addSubview(std::make_shared<View>(Rect(0, 0, 10, 10)));
    ActivityOverlay overlay;
    // Non-ASCII text must reach the label unchanged.
    overlay.show(view, "加载中");

    View* backdrop = overlay.backdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(view->subviews().back().get(), backdrop);  // on top of what was there
    EXPECT_EQ(backdrop->tag(), ActivityOverlay::kBackdropTag);
    EXPECT_EQ(backdrop->backgroundColor(), Color::black());
    EXPECT_EQ(backdrop->alpha(), 0.5);
    // The backdrop holds only the spinner and then the label, in that order, with nothing else
    // added.
    ASSERT_EQ(backdrop->subviews().size(), 2u);
    EXPECT_EQ(backdrop->subviews()[0].get(), overlay.spinner());
    EXPECT_EQ(backdrop->subviews()[1].get(), overlay.label());

    EXPECT_EQ(overlay.spinner()->style(), ActivityIndicatorView::Style::WhiteLarge);
    EXPECT_TRUE(overlay.spinner()->isAnimating());
    EXPECT_FALSE(overlay.spinner()->isHidden());
    EXPECT_EQ(overlay.label()->text(), "加载中");
    EXPECT_EQ(overlay.label()->textColor(), Color::white());
    EXPECT_EQ(overlay.label()->fontSize(), 15);
    EXPECT_EQ(overlay.label()->backgroundColor(), Color::clear());
}

// A second show() on the same view replaces the first backdrop instead of stacking another, so a
// single hide() clears the view.
TEST(ActivityOverlay, ShowingAgainReplacesSoOneHideClears) {
    auto view = std::make_shared<View>(Rect(0, 0, 480, 320));
    ActivityOverlay overlay;
    overlay.show(view, "one");
    overlay.show(view, "two");
    EXPECT_EQ(backdropsIn(*view), 1);
    EXPECT_EQ(overlay.label()->text(), "two");
    overlay.hide();
    EXPECT_EQ(backdropsIn(*view), 0);
    EXPECT_FALSE(overlay.isShowing());
    EXPECT_EQ(overlay.backdrop(), nullptr);
    overlay.hide();  // nothing up: nothing happens
}

// Replacement searches the whole subtree by tag, so it also removes a backdrop that belongs to a
// different overlay. That overlay then reports it is no longer showing.
TEST(ActivityOverlay, ReplacesABackdropLeftByAnotherOverlay) {
    auto view = std::make_shared<View>(Rect(0, 0, 480, 320));
    auto inner = std::make_shared<View>(Rect(0, 0, 100, 100));
    view->addSubview(inner);
    ActivityOverlay earlier;
    earlier.show(inner, "earlier");
    ActivityOverlay later;
    later.show(view, "later");
    EXPECT_EQ(backdropsIn(*view), 1);
    EXPECT_FALSE(earlier.isShowing());
    later.hide();
    EXPECT_EQ(backdropsIn(*view), 0);
}

// Moving to another view takes the backdrop out of the first one, and destroying the overlay at
// the end of the block removes its backdrop from the second.
TEST(ActivityOverlay, MovesToTheNewViewAndLeavesWithTheOverlay) {
    auto first = std::make_shared<View>(Rect(0, 0, 480, 320));
    auto second = std::make_shared<View>(Rect(0, 0, 320, 480));
    {
        ActivityOverlay overlay;
        overlay.show(first, "a");
        overlay.show(second, "b");
        EXPECT_EQ(backdropsIn(*first), 0);
        EXPECT_EQ(backdropsIn(*second), 1);
    }
    EXPECT_EQ(backdropsIn(*second), 0);
}

// Once the view's last shared_ptr is released, the overlay reports it is not showing. hide() is
// then harmless, and show() with a null view puts nothing up.
TEST(ActivityOverlay, SurvivesItsViewGoingAway) {
    ActivityOverlay overlay;
    {
        auto view = std::make_shared<View>(Rect(0, 0, 100, 100));
        overlay.show(view, "a");
    }
    EXPECT_FALSE(overlay.isShowing());
    overlay.hide();
    overlay.show(nullptr, "b");
    EXPECT_FALSE(overlay.isShowing());
}

// A game's view filling the key window, counting the touches that reach it.
class ActivityOverlayTouches : public testing::UiTest {
  protected:
    // Counts touchesBegan calls only. Taps at (100, 100) can reach this 1 x 1 view only because,
    // as the class comment says, it fills the key window as its root view.
    class Counting : public View {
      public:
        using View::View;
        int began = 0;
        void touchesBegan(const Touch&) override { ++began; }
    };

    // Work left queued on the shared main run loop by earlier tests is dropped before the window
    // and game view are installed.
    void SetUp() override {
        UiTest::SetUp();
        RunLoop::main().discardAll();
        window->setRootView(game);
        window->makeKeyAndVisible();
    }
    // Pending work, such as a fade's removal step, is dropped before the window is released, so
    // nothing queued runs after this test.
    void TearDown() override {
        RunLoop::main().discardAll();
        window.reset();
        UiTest::TearDown();
    }
    // Time moves only through this call: the run loop runs for the span on the overridden virtual
    // clock.
    static void advance(double seconds) { RunLoop::main().runFor(fromSeconds(seconds)); }
    // The Began injection must be accepted; the Ended result is not checked.
    static void tap() {
        EXPECT_TRUE(app().inject(TouchPhase::Began, {100, 100}, 1));
        app().inject(TouchPhase::Ended, {100, 100}, 1);
    }

    VirtualClock clock;
    // Declared after clock, so clock is built first and destroyed last, and the override never
    // points at a dead clock.
    ClockOverride clockOverride{clock};
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<Counting> game = std::make_shared<Counting>(Rect(0, 0, 1, 1));
};

// Even after a repeated show() there is one backdrop, and it swallows the tap until hide().
TEST_F(ActivityOverlayTouches, TheBackdropTakesTheTouchesUntilHidden) {
    ActivityOverlay overlay;
    overlay.show(game, "wait");
    overlay.show(game, "wait");
    tap();
    EXPECT_EQ(game->began, 0);

    overlay.hide();
    tap();
    EXPECT_EQ(game->began, 1);
}

// Hidden with its animation, the backdrop fades out in the view and then leaves it; the touches
// reach the view beneath meanwhile.
TEST_F(ActivityOverlayTouches, HiddenWithItsAnimationTheBackdropFadesOutThenLeaves) {
    {
        // After hideAnimated() the overlay forgets the backdrop at once. The backdrop stays in the
        // view at full kBackdropAlpha and no longer blocks taps.
        ActivityOverlay overlay;
        overlay.show(game, "wait");
        View* backdrop = overlay.backdrop();
        overlay.hideAnimated();
        EXPECT_FALSE(overlay.isShowing());
        EXPECT_EQ(overlay.backdrop(), nullptr);
        EXPECT_EQ(game->viewWithTag(ActivityOverlay::kBackdropTag), backdrop);
        EXPECT_EQ(backdrop->alpha(), ActivityOverlay::kBackdropAlpha);
        tap();
        EXPECT_EQ(game->began, 1);
    }  // the overlay gone, the fade goes on
    // Halfway through kHideSeconds the alpha is near half, within 0.03, so the fade is close to
    // linear. The backdrop outlives the overlay's destruction.
    advance(ActivityOverlay::kHideSeconds / 2);
    View* backdrop = game->viewWithTag(ActivityOverlay::kBackdropTag);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_NEAR(backdrop->alpha(), ActivityOverlay::kBackdropAlpha / 2, 0.03);
    // The extra 0.02 seconds lets the fade finish and its removal run.
    advance(ActivityOverlay::kHideSeconds / 2 + 0.02);
    EXPECT_EQ(backdropsIn(*game), 0);

    // Shown again while one fades: the new backdrop replaces it and stays.
    ActivityOverlay overlay;
    // show() during a fade removes the fading backdrop. One second later the fade's completion has
    // not taken away the new backdrop, which is still at full alpha.
    overlay.show(game, "one");
    overlay.hideAnimated();
    overlay.show(game, "two");
    EXPECT_EQ(backdropsIn(*game), 1);
    advance(1);
    EXPECT_EQ(backdropsIn(*game), 1);
    EXPECT_TRUE(overlay.isShowing());
    EXPECT_EQ(overlay.backdrop()->alpha(), ActivityOverlay::kBackdropAlpha);
    overlay.hide();
    overlay.hideAnimated();  // nothing up: nothing happens
}

}  // namespace
}  // namespace platform::ui
