// Alpha animations on the virtual clock: the value on the way, the completion at the end or on
// cancelling, and an animation whose view is gone.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

namespace platform::ui {
namespace {

class ViewAnimationTest : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::main().discardAll(); }
    void TearDown() override { RunLoop::main().discardAll(); }
    void advance(double seconds) { RunLoop::main().runFor(fromSeconds(seconds)); }

    VirtualClock clock;
    ClockOverride clockOverride{clock};
    std::shared_ptr<View> view = std::make_shared<View>(Rect(0, 0, 10, 10));
};

TEST_F(ViewAnimationTest, MovesTheAlphaLinearlyAndCompletesOnce) {
    view->setAlpha(0);
    std::vector<bool> completions;
    auto animation = ViewAnimation::animateAlpha(view, 1, fromSeconds(0.8),
                                                 [&](bool finished) { completions.push_back(finished); });
    advance(0.4);
    EXPECT_NEAR(view->alpha(), 0.5, 0.03);
    EXPECT_TRUE(animation->isRunning());
    advance(0.5);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_FALSE(animation->isRunning());
    advance(1);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewAnimationTest, CancellingStopsWhereItIs) {
    std::vector<bool> completions;
    auto animation = ViewAnimation::animateAlpha(view, 0, fromSeconds(1), [&](bool f) { completions.push_back(f); });
    advance(0.25);
    animation->cancel();
    const double stopped = view->alpha();
    advance(2);
    EXPECT_EQ(view->alpha(), stopped);
    EXPECT_GT(stopped, 0.6);
    animation->cancel();
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(ViewAnimationTest, AnAnimationOfAViewThatIsGoneCallsNothing) {
    bool called = false;
    ViewAnimation::animateAlpha(view, 0, fromSeconds(1), [&](bool) { called = true; });
    view.reset();
    advance(2);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace platform::ui
