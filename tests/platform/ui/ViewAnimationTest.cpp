// Animations of alpha, centre and frame on the virtual clock: the value on the way, the
// completion at the end, on completing early or on cancelling, replacement by a new animation
// of the same view, and an animation whose view is gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

namespace platform::ui {
namespace {

// Each test runs on a virtual clock, so advance() moves time by exact amounts and animation steps
// land at predictable times.
class ViewAnimationTest : public ::testing::Test {
  protected:
    // Pending run-loop work is discarded before and after each test, so timers left by one test
    // never fire in another.
    void SetUp() override { RunLoop::main().discardAll(); }
    void TearDown() override { RunLoop::main().discardAll(); }
    void advance(double seconds) { RunLoop::main().runFor(fromSeconds(seconds)); }

    VirtualClock clock;
    // Declared after clock, so clock is constructed first and destroyed last, outliving the
    // override that refers to it.
    ClockOverride clockOverride{clock};
    std::shared_ptr<View> view = std::make_shared<View>(Rect(0, 0, 10, 10));
};

TEST_F(ViewAnimationTest, MovesTheAlphaLinearlyAndCompletesOnce) {
    view->setAlpha(0);
    std::vector<bool> completions;
    auto animation = ViewAnimation::animateAlpha(view, 1, fromSeconds(0.8),
                                                 [&](bool finished) { completions.push_back(finished); });
    advance(0.4);
    // Halfway through 0.8 s the alpha is near 0.5; the check allows a tolerance instead of
    // requiring exactly 0.5.
    EXPECT_NEAR(view->alpha(), 0.5, 0.03);
    EXPECT_TRUE(animation->isRunning());
    advance(0.5);
    // At 0.9 s, past the 0.8 s duration, the value is exactly the target.
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_FALSE(animation->isRunning());
    advance(1);
    // The extra second shows the completion runs only once, and with true.
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewAnimationTest, CentreAndFrameMoveLinearlyToTheirTargets) {
    view->setFrame({0, -50, 320, 50});
    std::vector<bool> completions;
    // The frame (0, -50, 320, 50) has centre (160, -25), so the centre moves 50 points in y and
    // none in x.
    ViewAnimation::animateCenter(view, {160, 25}, fromSeconds(0.3),
                                 [&](bool f) { completions.push_back(f); });
    advance(0.155);  // the ninth step, at 0.15 s
    // Halfway, at 0.15 s, y is -25 + 25 = 0.
    EXPECT_NEAR(view->center().y, 0, 0.01);
    EXPECT_EQ(view->center().x, 160);
    advance(0.2);
    EXPECT_EQ(view->frame(), Rect(0, 0, 320, 50));
    EXPECT_EQ(completions, std::vector<bool>{true});

    ViewAnimation::animateFrame(view, {100, 100, 20, 10}, fromSeconds(1));
    // At 0.5 s of 1 s the frame is halfway from (0, 0, 320, 50) to (100, 100, 20, 10): x 50, width
    // 170, height 30.
    advance(0.505);  // the thirtieth step, at 0.5 s
    const Rect half = view->frame();
    EXPECT_NEAR(half.x(), 50, 0.1);
    EXPECT_NEAR(half.width(), 170, 0.3);
    EXPECT_NEAR(half.height(), 30, 0.1);
    advance(0.6);
    EXPECT_EQ(view->frame(), Rect(100, 100, 20, 10));
}

// A view that refuses frame changes, as a locked window does.
struct LockedView : View {
    using View::View;
    // By ignoring every frame set, this view shows whether animation steps go through the virtual
    // setFrame.
    void setFrame(const Rect&) override {}
};

TEST_F(ViewAnimationTest, FrameStepsGoThroughTheViewsSetFrame) {
    auto locked = std::make_shared<LockedView>(Rect(0, 0, 10, 10));
    ViewAnimation::animateFrame(locked, {50, 50, 10, 10}, fromSeconds(0.2));
    advance(0.3);
    // The frame never moved, even though the animation ran past its 0.2 s.
    EXPECT_EQ(locked->frame(), Rect(0, 0, 10, 10));
}

TEST_F(ViewAnimationTest, ANewAnimationReplacesTheRunningOneOfTheSameValue) {
    using Completion = ViewAnimation::Completion;
    using Start = std::function<std::shared_ptr<ViewAnimation>(const std::shared_ptr<View>&, Completion)>;
    struct Case {
        const char* name;
        Start first, second;
        bool replaces;
    };
    const auto alpha = [](const std::shared_ptr<View>& v, Completion c) {
        return ViewAnimation::animateAlpha(v, 0, fromSeconds(1), std::move(c));
    };
    const auto centre = [](const std::shared_ptr<View>& v, Completion c) {
        return ViewAnimation::animateCenter(v, {100, 100}, fromSeconds(1), std::move(c));
    };
    const auto frame = [](const std::shared_ptr<View>& v, Completion c) {
        return ViewAnimation::animateFrame(v, {-40, -40, 10, 10}, fromSeconds(1), std::move(c));
    };
    // Centre and frame count as one value, since either moves the view; alpha is independent of
    // both.
    for (const Case& c :
         {Case{"alpha, alpha", alpha, alpha, true}, Case{"centre, centre", centre, centre, true},
          Case{"centre, frame", centre, frame, true}, Case{"frame, centre", frame, centre, true},
          Case{"alpha, centre", alpha, centre, false}, Case{"centre, alpha", centre, alpha, false}}) {
        SCOPED_TRACE(c.name);
        auto subject = std::make_shared<View>(Rect(0, 0, 10, 10));
        std::vector<std::string> completions;
        auto first =
            c.first(subject, [&](bool f) { completions.push_back(f ? "first" : "first cancelled"); });
        advance(0.5);
        auto second =
            c.second(subject, [&](bool f) { completions.push_back(f ? "second" : "second cancelled"); });
        // A replaced animation stops as soon as the new one starts.
        EXPECT_EQ(first->isRunning(), !c.replaces);
        advance(1.1);
        // When replaced, the first's completion gets false at replacement, before the second
        // finishes. Otherwise both finish: the first at 1 s and the second at 1.5 s.
        const std::vector<std::string> expected = c.replaces
                                                      ? std::vector<std::string>{"first cancelled", "second"}
                                                      : std::vector<std::string>{"first", "second"};
        EXPECT_EQ(completions, expected);
    }
    // Other views' animations are left alone.
    auto other = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto mine = ViewAnimation::animateCenter(view, {1, 1}, fromSeconds(1));
    ViewAnimation::animateCenter(other, {2, 2}, fromSeconds(1));
    // Animating another view's centre leaves this view's animation running.
    EXPECT_TRUE(mine->isRunning());
}

// A replaced animation's completion that starts another of the view's: that one, started
// last, replaces the one that replaced it, and it alone moves the view.
TEST_F(ViewAnimationTest, TheAnimationStartedLastWinsWhenAReplacedOnesCompletionStartsOne) {
    std::vector<std::string> completions;
    std::shared_ptr<ViewAnimation> third;
    ViewAnimation::animateCenter(view, {100, 100}, fromSeconds(1), [&](bool f) {
        completions.push_back(f ? "first" : "first cancelled");
        // This runs when the frame animation below replaces the first; the third, started last,
        // then replaces that frame animation in turn.
        third = ViewAnimation::animateCenter(view, {-20, -20}, fromSeconds(0.5), [&](bool f) {
            completions.push_back(f ? "third" : "third cancelled");
        });
    });
    advance(0.3);
    auto second = ViewAnimation::animateFrame(view, {300, 300, 10, 10}, fromSeconds(1), [&](bool f) {
        completions.push_back(f ? "second" : "second cancelled");
    });
    // The third had already replaced it before animateFrame returned.
    EXPECT_FALSE(second->isRunning());
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->isRunning());
    advance(2);
    EXPECT_EQ(view->center(), (Point{-20, -20}));
    // The first is cancelled by the second, the second by the third, and only the third finishes.
    EXPECT_EQ(completions, (std::vector<std::string>{"first cancelled", "second cancelled", "third"}));
}

TEST_F(ViewAnimationTest, CancellingAViewsAnimationsLeavesWhatIsSetAfterwards) {
    std::vector<bool> completions;
    ViewAnimation::animateAlpha(view, 0, fromSeconds(1), [&](bool f) { completions.push_back(f); });
    ViewAnimation::animateCenter(view, {100, 100}, fromSeconds(1), [&](bool f) { completions.push_back(f); });
    advance(0.3);
    ViewAnimation::cancelAnimations(*view);
    // Cancelling calls each completion at once with false.
    EXPECT_EQ(completions, (std::vector<bool>{false, false}));
    view->setCenter({-5, -5});
    view->setAlpha(0.5);
    advance(1);
    // Values set after cancelling are kept, so no cancelled step runs later.
    EXPECT_EQ(view->center(), (Point{-5, -5}));
    EXPECT_EQ(view->alpha(), 0.5);
}

TEST_F(ViewAnimationTest, CancellingStopsWhereItIs) {
    std::vector<bool> completions;
    auto animation =
        ViewAnimation::animateAlpha(view, 0, fromSeconds(1), [&](bool f) { completions.push_back(f); });
    advance(0.25);
    animation->cancel();
    const double stopped = view->alpha();
    advance(2);
    EXPECT_EQ(view->alpha(), stopped);
    // Cut a quarter of the way into the 1 s fall to 0, the alpha is still above 0.6.
    EXPECT_GT(stopped, 0.6);
    // A second cancel does not call the completion again.
    animation->cancel();
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(ViewAnimationTest, AnAnimationOfAViewThatIsGoneCallsNothing) {
    bool called = false;
    ViewAnimation::animateAlpha(view, 0, fromSeconds(1), [&](bool) { called = true; });
    // This drops the test's only reference to the view; after that the completion is never called.
    view.reset();
    advance(2);
    EXPECT_FALSE(called);
}

TEST_F(ViewAnimationTest, CompletingEndsAtTheTargetAtOnce) {
    std::vector<bool> completions;
    auto animation = ViewAnimation::animateCenter(view, {100, 40}, fromSeconds(1),
                                                  [&](bool f) { completions.push_back(f); });
    advance(0.25);
    // complete() jumps straight to the target and calls the completion with true.
    animation->complete();
    EXPECT_EQ(view->center(), (Point{100, 40}));
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(completions, std::vector<bool>{true});
    view->setCenter({0, 0});
    advance(2);
    EXPECT_EQ(view->center(), (Point{0, 0}));
    // Completing or cancelling a finished animation does nothing more.
    animation->complete();
    animation->cancel();
    EXPECT_EQ(completions, std::vector<bool>{true});

    // Of a view that is gone: nothing is called.
    bool called = false;
    animation = ViewAnimation::animateAlpha(view, 0, fromSeconds(1), [&](bool) { called = true; });
    view.reset();
    // Completing when the view is gone neither calls the completion nor leaves the animation
    // running.
    animation->complete();
    EXPECT_FALSE(called);
    EXPECT_FALSE(animation->isRunning());
}

}  // namespace
}  // namespace platform::ui
