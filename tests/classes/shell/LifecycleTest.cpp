// The application delegate and the launch: view status per lifecycle callback, the scale
// cap, the push token, remote notifications and the launched shell.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/shell/BaseIOSAppDelegate.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/GameMain.h"
#include "classes/shell/MainCanvas.h"
#include "classes/shell/StageApplication.h"
#include "classes/shell/ViewStatus.h"
#include "classes/shell/pvStageAppDelegate.h"
#include "classes/shell/pvStageViewController.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace shelltest {
namespace {

using Lifecycle = void (BaseIOSAppDelegate::*)();

// Runs under ShellTest, whose SetUp and TearDown reset the views' class state, the script machine,
// the entry class, the device profile, the screen and the alert host, so each test starts from the
// same statics.
class LifecycleTest : public ShellTest {};

// Each lifecycle callback is called through a member pointer, in the order the app leaves and then
// returns, and after each one the view status and whether frames run in it are checked.
TEST_F(LifecycleTest, EachCallbackSetsItsViewStatus) {
    BaseIOSAppDelegate delegate;
    // A freshly built delegate leaves the status where the fixture reset it.
    EXPECT_EQ(BaseView::getViewStatus(), kViewStatusActive);
    struct Step {
        Lifecycle callback;
        int status;
        bool frames;
    };
    // Leaving: 3 then 2; returning: 1 then 0.
    const std::vector<Step> steps = {
        {&BaseIOSAppDelegate::applicationWillResignActive, 3, true},
        {&BaseIOSAppDelegate::applicationDidEnterBackground, 2, false},
        {&BaseIOSAppDelegate::applicationWillEnterForeground, 1, false},
        {&BaseIOSAppDelegate::applicationDidBecomeActive, 0, true},
        {&BaseIOSAppDelegate::applicationWillTerminate, 0, true},
    };
    for (const Step& step : steps) {
        (delegate.*step.callback)();
        EXPECT_EQ(BaseView::getViewStatus(), step.status);
        // Resigning (3) still runs frames, as becoming active (0) does; background (2) and
        // entering the foreground (1) do not, and terminating leaves the status at 0.
        EXPECT_EQ(framesRunIn(BaseView::getViewStatus()), step.frames);
    }
}

TEST_F(LifecycleTest, ContentScaleIsCappedByIdiom) {
    struct Case {
        double screen;
        bool pad;
        double expected;
    };
    // Phones are capped at 1.5 and pads at 1.0, and a lower screen scale is kept: a 3.0 phone
    // gives 1.5, a 2.0 pad gives 1.0, and a 1.0 phone stays at 1.0.
    for (const Case& c :
         std::vector<Case>{{2.0, false, 1.5}, {2.0, true, 1.0}, {1.0, false, 1.0}, {3.0, false, 1.5}}) {
        EXPECT_DOUBLE_EQ(pvStageAppDelegate::contentScaleFor(c.screen, c.pad), c.expected)
            << c.screen << (c.pad ? " pad" : " phone");
    }
}

TEST_F(LifecycleTest, DeviceTokenBecomesLowerCaseHex) {
    BaseIOSAppDelegate delegate;
    platform::ConsoleCapture console;
    // Each byte becomes two lower-case hex digits, keeping a leading zero, so 0x0A, 0xFF, 0x00 and
    // 0x7c give 0a, ff, 00 and 7c joined into one string.
    delegate.didRegisterForRemoteNotificationsWithDeviceToken({0x0A, 0xFF, 0x00, 0x7c});
    EXPECT_EQ(BaseView::getNoticeficationDeviceToken(), "0aff007c");
    EXPECT_TRUE(console.contains("DeviceToken: {"));
    // No bytes: the token stays as it was.
    delegate.didRegisterForRemoteNotificationsWithDeviceToken({});
    EXPECT_EQ(BaseView::getNoticeficationDeviceToken(), "0aff007c");
    // A failed registration only logs its error text between braces.
    delegate.didFailToRegisterForRemoteNotificationsWithError("no service");
    EXPECT_TRUE(console.contains("Register Remote Notifications error:{no service}"));
}

TEST_F(LifecycleTest, RemoteNotificationShowsItsAlertText) {
    struct Case {
        const char* payload;
        const char* message;
    };
    // Only a string alert, or an alert object's body, becomes the message; a missing aps, an aps
    // that is not an object, or an alert of another type gives an empty message.
    const std::vector<Case> cases = {
        {R"({"aps": {"alert": "新的活动"}})", "新的活动"},
        {R"({"other": 1})", ""},
        {R"({"aps": {"alert": {"body": "body text", "title": "t"}}})", "body text"},
        {R"({"aps": {"alert": 5}})", ""},
        {R"({"aps": "text"})", ""},
    };
    BaseIOSAppDelegate delegate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        platform::ConsoleCapture console;
        // Every payload, even one without text, shows an alert with the same title and a single
        // button, which is clicked before the next case.
        delegate.didReceiveRemoteNotification(nlohmann::json::parse(c.payload));
        ASSERT_NE(alerts->topAlert(), nullptr);
        EXPECT_EQ(alerts->topAlert()->title(), "温馨提示");
        EXPECT_EQ(alerts->topAlert()->message(), c.message);
        EXPECT_EQ(alerts->topAlert()->buttonTitles(), std::vector<std::string>{"确定"});
        EXPECT_TRUE(console.contains("Receive remote notification : "));
        EXPECT_TRUE(alerts->clickButton("确定"));
    }
}

TEST_F(LifecycleTest, LaunchHoldsTheScreenInLandscapeAndStartsTheTimer) {
    SHELL_REQUIRE_GL();
    struct Case {
        platform::DeviceProfile device;
        double scale;
        int w, h;
    };
    platform::DeviceProfile pad;
    pad.idiom = platform::DeviceProfile::Idiom::pad;
    pad.model = "iPad";
    pad.screenWidth = 768;
    pad.screenHeight = 1024;
    pad.screenScale = 2;
    platform::DeviceProfile oldPhone;
    oldPhone.screenScale = 1;
    // The default profile's phone at scale 1.5 fills 720 by 480 pixels; the pad is capped to 1.0
    // and shows its 768 by 1024 points on their side as 1024 by 768; a phone at screen scale 1
    // keeps 1.0 and 480 by 320.
    for (const Case& c : std::vector<Case>{
             {platform::DeviceProfile{}, 1.5, 720, 480}, {pad, 1.0, 1024, 768}, {oldPhone, 1.0, 480, 320}}) {
        SCOPED_TRACE(c.device.model + " " + std::to_string(c.device.screenScale));
        // Launching sets static view state, so that state is reset before each launch and the
        // shell is released at the end of each round.
        BaseView::resetClassState();
        platform::DeviceProfile::setCurrent(c.device);
        platform::ConsoleCapture console;  // the missing entry page is reported
        auto shell = StageApplication::launch();
        ASSERT_TRUE(shell);
        EXPECT_EQ(BaseView::getScreenOrientation(), 1);
        EXPECT_DOUBLE_EQ(BaseView::getCurContentScaleFactor(), c.scale);
        EXPECT_EQ(SysDef::getScreenW(), c.w);
        EXPECT_EQ(SysDef::getScreenH(), c.h);
        EXPECT_EQ(BaseView::getInstance(), &shell->canvas());
        EXPECT_EQ(pvStageViewController::getMainCanvasInstance(), &shell->canvas());
        EXPECT_TRUE(shell->window().isKeyWindow());
        EXPECT_EQ(platform::ui::Application::shared().statusBarOrientation(),
                  platform::ui::kOrientationLandscapeRight);
        EXPECT_EQ(platform::ui::Application::shared().shownOrientation(), platform::ui::kOrientationLandscapeRight)
            << "what is shown is the phone held on its side";
        EXPECT_TRUE(shell->canvas().isAnimating());
        EXPECT_DOUBLE_EQ(shell->canvas().animationInterval(), 1.0 / 60.0);

        // Three frames turn through the shell; running also starts the engine, and the entry class
        // is set afterwards.
        shell->run(3);
        EXPECT_EQ(shell->canvas().framesStarted(), 3u);
        EXPECT_TRUE(BaseView::isEngineStarted());
        EXPECT_NE(GameMain::entryClass(), nullptr);
        shell.reset();
    }
}

TEST_F(LifecycleTest, ControllerAllowsLandscapeOnly) {
    pvStageViewController controller(nullptr);
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 24);
    EXPECT_EQ(BaseView::getScreenOrientation(), 1);
    EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(3));
    EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(4));
    EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(1));
    EXPECT_TRUE(controller.shouldAutorotate());
}

TEST_F(LifecycleTest, RunWithNoFramesOnlyStartsTheEngine) {
    SHELL_REQUIRE_GL();
    platform::ConsoleCapture console;
    auto shell = StageApplication::launch();
    ASSERT_TRUE(shell);
    // Zero frames still start the engine, but no frame is started.
    shell->run(0);
    EXPECT_TRUE(BaseView::isEngineStarted());
    EXPECT_EQ(shell->canvas().framesStarted(), 0u);
    // A host that asks to stop ends the run before the frames are done.
    int asked = 0;
    // The host callback stops the run the first time it returns false, here on its fifth call, so
    // fewer than 100 frames start.
    shell->run(100, [&] { return ++asked < 5; });
    EXPECT_EQ(asked, 5);
    EXPECT_LT(shell->canvas().framesStarted(), 100u);
}

}  // namespace
}  // namespace shelltest
