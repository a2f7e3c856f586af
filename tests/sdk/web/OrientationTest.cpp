// The orientation rules for each setting, the masks, the SDK windows' root controller, and the
// screen size the SDK lays out with.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXUIUtil.h"
#include "sdk/web/KXWindowBaseRootViewController.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// The tests change the status bar orientation and the screen on the shared application. Tear-down
// puts back portrait and a 320×480 screen at scale 2.
class OrientationTest : public sdktest::SdkTest {
  protected:
    void TearDown() override {
        platform::ui::Application::shared().setStatusBarOrientation(platform::ui::kOrientationPortrait);
        platform::ui::Application::shared().setScreen({320, 480}, 2);
        SdkTest::TearDown();
    }
};

TEST_F(OrientationTest, EachSettingAnswersTheRotationQuestions) {
    // One row per SDK setting. accepted has bit o set for each orientation o from 1 to 4 that the
    // setting matches. current gives the orientation laid out for with the status bar at 1, 2, 3
    // and 4. mask and landscape are what the util reports.
    const struct {
        int setting;
        unsigned accepted;     // mask of the orientations it accepts
        int current[4];        // the orientation laid out for, with the status bar at 1, 2, 3, 4
        unsigned mask;
        bool landscape;
    } cases[] = {
        {0, 0b00110, {1, 2, 1, 1}, 0b00110, false},
        {1, 0b11000, {3, 3, 3, 4}, 0b11000, true},
        {2, 0b00010, {1, 1, 1, 1}, 0b00010, false},
        {3, 0b00100, {2, 2, 2, 2}, 0b00100, false},
        {4, 0b01000, {3, 3, 3, 3}, 0b01000, true},
        {5, 0b10000, {4, 4, 4, 4}, 0b10000, true},
        {6, 0, {3, 3, 3, 3}, 0b01000, false},
        {-1, 0, {3, 3, 3, 3}, 0b01000, false},
    };
    auto& app = platform::ui::Application::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        VIDuvuVez::defaultSDK().setOrientation(c.setting);
        for (int o = 1; o <= 4; ++o)
            EXPECT_EQ(KXOrientationUtil::isMatchInterfaceOrientation(o), ((c.accepted >> o) & 1) != 0) << o;
        for (int bar = 1; bar <= 4; ++bar) {
            app.setStatusBarOrientation(bar);
            EXPECT_EQ(KXOrientationUtil::interfaceOrientationOfKXOrientation(), c.current[bar - 1]) << "bar " << bar;
        }
        EXPECT_EQ(KXOrientationUtil::interfaceOrientationMaskOfKXOrientation(), c.mask);
        EXPECT_EQ(KXOrientationUtil::isKXOrientationLandscape(), c.landscape);
    }
}

TEST_F(OrientationTest, MasksAndTheWindowsRootController) {
    // The mask is 1 shifted by the orientation. Values of 32 and above give 0 rather than an
    // oversized shift.
    EXPECT_EQ(KXOrientationUtil::maskOrientationWithOrientation(0), 1u);
    EXPECT_EQ(KXOrientationUtil::maskOrientationWithOrientation(31), 1u << 31);
    EXPECT_EQ(KXOrientationUtil::maskOrientationWithOrientation(32), 0u);
    // Landscape is orientations 3 and 4, and all is 1 to 4.
    EXPECT_EQ(KXOrientationUtil::maskOrientationLandscape(), 0b11000u);
    EXPECT_EQ(KXOrientationUtil::maskOrientationAll(), 0b11110u);

    // The SDK windows' root controller never rotates, allows all four orientations and keeps the
    // status bar hidden.
    KXWindowBaseRootViewController root;
    EXPECT_FALSE(root.shouldAutorotate());
    for (int o = 1; o <= 4; ++o)
        EXPECT_FALSE(root.shouldAutorotateToInterfaceOrientation(o));
    EXPECT_EQ(root.supportedInterfaceOrientations(), KXOrientationUtil::maskOrientationAll());
    EXPECT_TRUE(root.prefersStatusBarHidden());
}

TEST_F(OrientationTest, TheScreenIsSwappedOnlyForLandscapeLayouts) {
    platform::ui::Application::shared().setScreen({320, 480}, 2);
    // On a 320×480 screen, settings 1, 4 and 5 swap to 480×320 while 0 and 3 keep portrait. The
    // out-of-range setting 9 also swaps.
    for (const auto& [setting, width, height] : {std::tuple{0, 320.0, 480.0}, {1, 480.0, 320.0}, {3, 320.0, 480.0},
                                                 {4, 480.0, 320.0}, {5, 480.0, 320.0}, {9, 480.0, 320.0}}) {
        VIDuvuVez::defaultSDK().setOrientation(setting);
        EXPECT_EQ(KXUIUtil::getScreenWidth(), width) << setting;
        EXPECT_EQ(KXUIUtil::getScreenHeight(), height) << setting;
    }
}

}  // namespace
