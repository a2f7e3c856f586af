// The engine class operations beyond strings: rectangle relation, ceiling division,
// sleeping, the iPad test, UTF-8 decoding, the alert and the loading overlay.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/core/UIProgressHUD.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/ActivityOverlay.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessAlertHost.h"
#include "platform/ui/View.h"

namespace {

using platform::ui::Rect;
using platform::ui::View;

// inField takes x, y, width, height for each rectangle. It returns 2 when the first lies strictly
// inside the second, 4 when they overlap or touch, and 1 when they are apart. For example, 1 + 98
// = 99 stays below 100, so that rectangle is inside, but 1 + 99 reaches 100 and counts as
// overlapping. The last row's far edge is past INT_MAX, and the expected result is 1 rather than a
// wrapped value.
TEST(OrvelAPIRectangles, InFieldTellsInsideApartAndOverlapping) {
    struct Case {
        int r1[4], r2[4];
        int expected;
    };
    const std::vector<Case> cases = {
        {{10, 10, 5, 5}, {0, 0, 100, 100}, 2},  // strictly inside
        {{0, 0, 10, 10}, {10, 0, 10, 10}, 4},   // touching edges overlap
        {{0, 0, 10, 10}, {11, 0, 10, 10}, 1},   // apart on the right
        {{0, 20, 10, 10}, {0, 0, 10, 10}, 1},   // apart below
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 4},    // identical
        {{0, 0, 100, 100}, {10, 10, 5, 5}, 4},  // the other way round is no "inside"
        {{1, 1, 98, 97}, {0, 0, 100, 100}, 2},
        {{1, 1, 99, 98}, {0, 0, 100, 100}, 4},          // right edges equal: not strictly inside
        {{INT_MAX - 1, 0, 10, 10}, {0, 0, 10, 10}, 1},  // far edge past the int range, no wrap
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelAPI::inField(c.r1[0], c.r1[1], c.r1[2], c.r1[3], c.r2[0], c.r2[1], c.r2[2], c.r2[3]),
                  c.expected)
            << c.r1[0] << "," << c.r1[1] << "," << c.r1[2] << "," << c.r1[3] << " in " << c.r2[0] << ","
            << c.r2[1] << "," << c.r2[2] << "," << c.r2[3];
    }
}

// divEnter adds one to the truncated quotient when there is a remainder. So 10 / 3 gives 3 + 1 =
// 4, and -3 / 2 truncates to -1 and becomes 0. INT_MIN / -1 is expected to return INT_MIN rather
// than trap.
TEST(OrvelAPIArithmetic, DivEnterRoundsUpAwayFromAnExactQuotient) {
    struct Case {
        int a, b, expected;
    };
    const std::vector<Case> cases = {
        {10, 3, 4},
        {9, 3, 3},
        {-3, 2, 0},
        {0, 5, 0},
        {1, 1000, 1},
        // Division by zero gives the script machine's results instead of a crash.
        {7, 0, 1},
        {0, 0, 0},
        {INT_MIN, -1, INT_MIN},
        {INT_MIN, 1, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvelAPI::divEnter(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(OrvelAPITime, SleepMovesAVirtualClockOn) {
    // The override sends the engine's time to the virtual clock for this scope, so sleeping
    // advances it at once. The negative sleep adds nothing, which leaves 250 + 50 = 300 ms.
    platform::VirtualClock clock;
    platform::ClockOverride use(clock);
    const auto before = clock.now();
    OrvelAPI::sleep(250);
    OrvelAPI::waitGame(50);
    OrvelAPI::sleep(-5);
    EXPECT_EQ(clock.now() - before, std::chrono::milliseconds(300));
}

TEST(OrvelAPIDevice, IpadNeedsThePadIdiomAndAModelNamedIpad) {
    struct Case {
        platform::DeviceProfile::Idiom idiom;
        std::string model;
        bool ipad;
    };
    using Idiom = platform::DeviceProfile::Idiom;
    const std::vector<Case> cases = {
        {Idiom::pad, "iPad", true},    {Idiom::pad, "iPad Air", true},  {Idiom::phone, "iPad", false},
        {Idiom::pad, "iPhone", false}, {Idiom::phone, "iPhone", false},
    };
    for (const Case& c : cases) {
        platform::DeviceProfile device;
        device.idiom = c.idiom;
        device.model = c.model;
        platform::DeviceProfile::setCurrent(device);
        // isIpad keeps its first answer, so the cache is cleared before each row is asked afresh.
        OrvelAPI::forgetIpadAnswer();
        EXPECT_EQ(OrvelAPI::isIpad(), c.ipad) << c.model;
        // Asked once: a later change of profile does not change the answer.
        platform::DeviceProfile::setCurrent(platform::DeviceProfile{});
        EXPECT_EQ(OrvelAPI::isIpad(), c.ipad) << c.model;
    }
    // Clears the answer left by the last row so it does not reach later tests.
    OrvelAPI::forgetIpadAnswer();
}

// toString returns an empty optional for invalid or truncated UTF-8, and EXPECT_FALSE checks for
// that. An empty input is valid and gives an empty string.
TEST(OrvelAPIStrings, ToStringDecodesOnlyUtf8) {
    EXPECT_EQ(OrvelAPI::toString("h\xC3\xA9 \xE4\xBD\xA0"), u"hé 你");
    EXPECT_EQ(OrvelAPI::toString(""), u"");
    EXPECT_FALSE(OrvelAPI::toString("\xFF\xFE"));
    EXPECT_FALSE(OrvelAPI::toString("\xE4\xBD"));  // cut short
}

// Each test gets a headless alert host on the shared application, so alerts can be inspected and
// clicked, plus a 480 by 320 view to cover. TearDown hides any progress and removes the host so
// neither carries into other tests.
class OrvelAPIOverlay : public ::testing::Test {
  protected:
    void SetUp() override {
        alerts = std::make_shared<platform::ui::HeadlessAlertHost>();
        platform::ui::Application::shared().setAlertHost(alerts);
        view = std::make_shared<View>(Rect(0, 0, 480, 320));
    }
    void TearDown() override {
        OrvelAPI::hideProgress();
        platform::ui::Application::shared().setAlertHost(nullptr);
    }

    // Counts only the direct subviews that carry the backdrop tag, so a second, stacked backdrop
    // would show up as 2.
    int backdrops() const {
        int count = 0;
        for (const auto& sub : view->subviews())
            count += sub->tag() == platform::ui::ActivityOverlay::kBackdropTag;
        return count;
    }

    std::shared_ptr<platform::ui::HeadlessAlertHost> alerts;
    std::shared_ptr<View> view;
};

TEST_F(OrvelAPIOverlay, MessageViewShowsAnAlertWithOneButton) {
    OrvelAPI::showMessageView("网络错误");
    ASSERT_NE(alerts->topAlert(), nullptr);
    EXPECT_EQ(alerts->topAlert()->title(), "网络错误");
    EXPECT_EQ(alerts->topAlert()->buttonTitles(), std::vector<std::string>{"确定"});
    // Clicking the only button dismisses the alert, leaving nothing on top.
    EXPECT_TRUE(alerts->clickButton(0));
    EXPECT_EQ(alerts->topAlert(), nullptr);
}

TEST_F(OrvelAPIOverlay, ProgressCoversTheViewWithTheLayoutOfTheOverlay) {
    OrvelAPI::hideProgress();  // nothing shown yet: nothing happens
    OrvelAPI::showProgress("载入中", view);
    ASSERT_EQ(backdrops(), 1);
    View* backdrop = view->viewWithTag(platform::ui::ActivityOverlay::kBackdropTag);
    EXPECT_EQ(backdrop->frame(), Rect(0, 0, 480, 320));
    EXPECT_DOUBLE_EQ(backdrop->alpha(), 0.5);
    ASSERT_EQ(backdrop->subviews().size(), 2u);
    // The 32-pixel spinner is centred: (480 - 32) / 2 = 224 and (320 - 32) / 2 = 144. The label
    // sits directly under it, at y 144 + 32 = 176.
    EXPECT_EQ(backdrop->subviews()[0]->frame(), Rect(224, 144, 32, 32));  // spinner
    EXPECT_EQ(backdrop->subviews()[1]->frame(), Rect(205, 176, 80, 20));  // label
    ASSERT_NE(OrvelAPI::currentProgress(), nullptr);
    EXPECT_EQ(OrvelAPI::currentProgress()->text(), "载入中");
    OrvelAPI::hideProgress();
    EXPECT_EQ(backdrops(), 0);
    EXPECT_NE(OrvelAPI::currentProgress(), nullptr);  // the object stays until the next show
}

// A second show replaces the backdrop rather than adding one, and a hide with nothing shown does
// nothing.
TEST_F(OrvelAPIOverlay, ShowingTwiceLeavesOneBackdropThatOneHideClears) {
    OrvelAPI::showProgress("one", view);
    OrvelAPI::showProgress("two", view);
    EXPECT_EQ(backdrops(), 1);
    OrvelAPI::hideProgress();
    EXPECT_EQ(backdrops(), 0);
    OrvelAPI::hideProgress();
    EXPECT_EQ(backdrops(), 0);
}

TEST_F(OrvelAPIOverlay, HudShowsOverItsBoundViewAndNotAfterItIsGone) {
    UIProgressHUD hud(view);
    hud.setText("wait");
    hud.show(true);
    EXPECT_TRUE(hud.isShowing());
    hud.show(false);
    EXPECT_FALSE(hud.isShowing());
    // Once the fixture drops its pointer, the HUD is expected to have no view left, so it does not
    // keep the view alive.
    view.reset();
    hud.show(true);  // the view is gone: nothing to cover
    EXPECT_FALSE(hud.isShowing());
}

}  // namespace
