// The tips' and the floating button's sides joined to the public API as a running program
// joins them, against the fake server on the test clock: start-up makes the button's window,
// an automatic login puts up the logging-in banner, holds the result for its minimum time,
// welcomes the player back, shows the button and leads into the stored tips; a failed login
// takes the banner down; the game's switch and the SDK's pages hide the button.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityOverlay.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/Window.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/KXNotificationController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/float/KXFloatController.h"
#include "sdk/float/KXFloatMenu.h"
#include "sdk/float/KXFloatSide.h"
#include "sdk/float/KXFloatViewController.h"
#include "sdk/float/KXFloatWindow.h"
#include "sdk/tips/KXTipsShowController.h"
#include "sdk/tips/KXTipsSide.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/tips/KXWelcomeTipsController.h"
#include "sdk/web/KXUiPaths.h"
#include "sdk/web/KXWindow.h"
#include "tests/sdk/server/SdkServerTest.h"
#include "tests/sdk/tips/TipsTestImages.h"

namespace {

using fixtures::SdkReply;
using platform::ui::Application;

constexpr int64_t kStart = platform::VirtualClock::kDefaultStartWallMillis;

class TipsFloatSides : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        // The demo's layout: a phone held in landscape, the SDK in landscape right.
        Application::shared().setScreen({320, 480}, 2);
        Application::shared().setStatusBarOrientation(platform::ui::kOrientationLandscapeRight);
        sdk.setOrientation(4);
        sdk.setIsShowFloatButton(true);
        sdk.setCrashLogEnable(false);
        KXSharedInstance& shared = KXSharedInstance::sharedIns();
        shared.setKxidHost(server.url("/kxid"));
        shared.setMsgHost(server.url("/msg"));
        server.addAccount("alice", "pw1", "1001", "Alice");
        server.setDeviceToken("SI-1");

        platform::ui::clearUiImageCache();
        tipstest::writeTestPng(bundle / KXTipsView::kBackgroundImage, 20, 20);
        tipstest::writeTestPng(bundle / KXTipsView::kCloseImage, 16, 16);
        tipstest::writeTestPng(bundle / KXTipsView::kButtonImage, 10, 10);
        KXUiPaths::setSources({.isInstalled = [] { return false; }, .defaultProjectName = [] { return std::string("proj"); }});
        const auto project = bundle / "kxgame/ui/proj";
        tipstest::writeTestPng(project / "img/float.png", 50, 50);
        std::filesystem::create_directories(project / "conf");
        std::ofstream(project / "conf/float_button.json")
            << R"({"width": 50, "height": 50, "defaultIcon": "img/float.png", "expandedIcon": "img/float.png"})";

        VIDuvuVezHooks hooks;
        KXTipsSide::install(hooks);
        KXFloatSide::install(hooks);
        // The login-finish handling, as the public API's side arms it.
        hooks.armNotificationController = [] {
            for (const char* name : {kxg::kMsgLoginFin, KXNotificationController::kLoginFin, KXNotificationController::kRegFin})
                KXNotificationController::shared()->addGlobalNotificationWithName(name);
        };
        VIDuvuVezHooks::install(hooks);
        gameLogins = platform::NotificationCenter::defaultCenter().addObserver(
            kxg::kMsgLoginFin, [this](const platform::Notification&) { loginFinAt.push_back(seconds()); });
    }
    void TearDown() override {
        Application::shared().setShownOrientation(platform::ui::kOrientationPortrait);
        KXMoveUserController::waitUntilDone();
        VIDuvuVezHooks::install({});
        KXTipsShowController::resetForTesting();
        platform::RunLoop::main().runOnce();
        KXFloatController::resetForTesting();
        KXWindow::resetForTesting();
        KXNotificationController::resetForTesting();
        KXFloatMenu::setEntryUrlResolver({});
        KXLoginFinishHooks::resetForTesting();
        KXUiPaths::setSources({});
        platform::ui::clearUiImageCache();
        SdkServerTest::TearDown();
    }

    // Start-up as the game calls it, on a thread of its own; the window comes on the main thread.
    void startUp() {
        std::thread([this] { sdk.initSDK(); }).join();
        ASSERT_TRUE(pumpUntil([] {
            return KXSharedInstance::sharedIns().havedInit() && KXFloatController::windowFloat() != nullptr;
        }));
        origin = clock.now();
    }
    static void rememberAlice() {
        KXUserModel alice("alice", "pw1", KXUserModel::kPlatformAccount);
        KXUserDao::userDao()->saveUserAndUpdateLastAccountType(alice);
        KXLoginUtil::setIsAutoLoginH5(true);
        KXLoginUtil::setIsAutoLoginSDK(true);
    }
    double seconds() const { return std::chrono::duration<double>(clock.now() - origin).count(); }
    void runTo(double at) { platform::RunLoop::main().runFor(platform::fromSeconds(at) - (clock.now() - origin)); }
    static std::shared_ptr<KXTipsController> tips() { return KXTipsShowController::shareTSController()->tipsController(); }
    static bool buttonShows() {
        const auto window = KXFloatController::windowFloat();
        return window && !window->isHidden() && window->isUserInteractionEnabled();
    }

    VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    platform::Duration origin = clock.now();
    std::vector<double> loginFinAt;
    platform::ObserverToken gameLogins;
};

TEST_F(TipsFloatSides, AnAutomaticLoginWelcomesBackShowsTheButtonAndLeadsIntoTheTips) {
    server.setTipsMessages({{{"msgId", 31}, {"content", "运营"}, {"contentUrl", ""}, {"priority", 1}, {"msgRate", 1},
                             {"displayTime", 2}, {"startTime", kStart - 1000}, {"endTime", kStart + 3'600'000},
                             {"msgType", 0}}});
    ASSERT_NO_FATAL_FAILURE(startUp());
    EXPECT_TRUE(KXFloatController::windowFloat()->isHidden()) << "made hidden at start-up";

    rememberAlice();
    sdk.login();
    ASSERT_TRUE(tips());
    EXPECT_EQ(tips()->tipsType(), KXWelcomeTipsController::kLoggingIn);
    ASSERT_TRUE(tips()->tipsViewShowing());
    const auto banner = tips()->tipsViewShowing();
    EXPECT_EQ(banner->contentLabel()->text(), "alice, 登录中...");
    // The answer comes in real time; the result is held until the banner has been up 3 s.
    ASSERT_TRUE(pumpUntil([] { return !KXSharedInstance::sharedIns().sid().empty(); }));
    ASSERT_LT(seconds(), 3);
    EXPECT_TRUE(loginFinAt.empty());
    EXPECT_FALSE(buttonShows());
    runTo(2.95);
    EXPECT_TRUE(loginFinAt.empty());
    runTo(3.05);
    ASSERT_EQ(loginFinAt.size(), 1u);
    EXPECT_NEAR(loginFinAt[0], 3, 0.02);
    EXPECT_TRUE(buttonShows()) << "shown by the login-finish handling";
    EXPECT_EQ(tips()->tipsViewShowing(), banner);
    EXPECT_EQ(banner->contentLabel()->text(), "Alice, 欢迎回来") << "the nickname the login brought";
    EXPECT_EQ(KXSharedInstance::sharedIns().userModel()->loginCount, 1);

    // The fetch runs at once; the first stored banner comes 5 s after it.
    ASSERT_TRUE(pumpUntil([&] { return !server.envelopes("msg.tips.list").empty(); }));
    runTo(7.9);
    EXPECT_NE(tips()->tipsType(), 0);
    runTo(8.2);
    ASSERT_EQ(tips()->tipsType(), 0);
    ASSERT_TRUE(tips()->tipsViewShowing());
    EXPECT_EQ(tips()->tipsViewShowing()->tipsModel()->msgId, 31);

    // The SDK window re-fits the tips window over itself.
    KXSharedInstance::sharedIns().windowTips()->setFrame({0, 0, 10, 10});
    KXWindow::sharedIns().updateTipsWindow();
    EXPECT_EQ(KXSharedInstance::sharedIns().windowTips()->frame(), platform::ui::Rect(270, 0, 50, 480));

    // The game's switch wins over the SDK's pages closing; logging out takes the banner down.
    sdk.showFloatButton(false);
    EXPECT_TRUE(KXFloatController::windowFloat()->isHidden());
    platform::NotificationCenter::defaultCenter().post(kxg::kMsgSdkExit);
    EXPECT_TRUE(KXFloatController::windowFloat()->isHidden());
    sdk.showFloatButton(true);
    EXPECT_TRUE(buttonShows());
    platform::NotificationCenter::defaultCenter().post(kxg::kMsgSdkEnter);
    EXPECT_FALSE(buttonShows());
    sdk.logout();
    EXPECT_EQ(tips(), nullptr);
    EXPECT_TRUE(KXSharedInstance::sharedIns().windowTips()->isHidden());
}

// Where a view lies on the screen as the player sees it.
platform::ui::Rect shownRect(const platform::ui::View& view) { return view.convertRectToScreen(view.bounds()); }

TEST_F(TipsFloatSides, TurningTheScreenTurnsTheBannerAndTheButtonWithIt) {
    Application& app = Application::shared();
    app.setShownOrientation(platform::ui::kOrientationLandscapeRight);
    sdk.setOrientation(1);  // landscape, either way round
    ASSERT_NO_FATAL_FAILURE(startUp());
    KXFloatController::showFloatWindow(true);
    const auto floatWindow = KXFloatController::windowFloat();
    const KXFloatButton& button = *floatWindow->rootFloatViewController()->floatButton();
    KXLoginUtil::setLastLoginAccount("alice", 2);
    KXTipsShowController::shareTSController()->startshowTipsWithType(KXWelcomeTipsController::kWelcomeBack);
    const auto banner = tips()->tipsViewShowing();
    runTo(0.5);
    const auto tipsWindow = KXSharedInstance::sharedIns().windowTips();
    const platform::ui::Rect band(0, 0, 480, 50);
    EXPECT_EQ(shownRect(*banner), band);
    EXPECT_EQ(shownRect(button), platform::ui::Rect(430, 135, 50, 50)) << "at the right edge, half way down";

    // Held the other way round: both windows follow, and look the same to the player.
    app.setShownOrientation(platform::ui::kOrientationLandscapeLeft);
    EXPECT_EQ(tipsWindow->lastOrientation(), platform::ui::kOrientationLandscapeLeft);
    EXPECT_EQ(tipsWindow->frame(), platform::ui::Rect(0, 0, 50, 480));
    EXPECT_EQ(shownRect(*banner), band);
    EXPECT_EQ(floatWindow->frame(), platform::ui::Rect(135, 0, 50, 50));
    EXPECT_EQ(shownRect(button), platform::ui::Rect(430, 135, 50, 50));
    EXPECT_TRUE(floatWindow->isLock());
    app.setShownOrientation(platform::ui::kOrientationLandscapeRight);
    EXPECT_EQ(tipsWindow->frame(), platform::ui::Rect(270, 0, 50, 480));
    EXPECT_EQ(shownRect(*banner), band);
    EXPECT_EQ(shownRect(button), platform::ui::Rect(430, 135, 50, 50));

    // The banner gone, its hidden window no longer follows; a portrait turn, which the
    // setting refuses, moves nothing.
    runTo(4);
    ASSERT_TRUE(tipsWindow->isHidden());
    app.setShownOrientation(platform::ui::kOrientationLandscapeLeft);
    EXPECT_EQ(tipsWindow->lastOrientation(), platform::ui::kOrientationLandscapeRight);
    EXPECT_EQ(shownRect(button), platform::ui::Rect(430, 135, 50, 50));
    app.setShownOrientation(platform::ui::kOrientationPortrait);
    EXPECT_EQ(floatWindow->frame(), platform::ui::Rect(135, 0, 50, 50));

    // Torn down at a start-up with the button off, the window no longer follows either.
    sdk.setIsShowFloatButton(false);
    KXFloatController::createFloadWindow();
    EXPECT_EQ(KXFloatController::windowFloat(), nullptr);
    app.setShownOrientation(platform::ui::kOrientationLandscapeRight);
    EXPECT_EQ(floatWindow->frame(), platform::ui::Rect(135, 0, 50, 50));
    app.setShownOrientation(platform::ui::kOrientationPortrait);
}

TEST_F(TipsFloatSides, AFailedAutomaticLoginTakesTheBannerDownAndLeavesTheButtonHidden) {
    ASSERT_NO_FATAL_FAILURE(startUp());
    rememberAlice();
    server.script("kxid.user.login", SdkReply::failure(5, "busy"));
    sdk.login();
    ASSERT_TRUE(tips());
    ASSERT_TRUE(pumpUntil([] { return tips() == nullptr; }));
    runTo(10);
    EXPECT_TRUE(loginFinAt.empty());
    EXPECT_FALSE(buttonShows());
    EXPECT_TRUE(KXSharedInstance::sharedIns().windowTips()->isHidden());
}

// The loading overlay over the game while an automatic login runs: it fades out as it goes,
// whether the login is welcomed or the player logs out meanwhile, and is then gone.
TEST_F(TipsFloatSides, TheLoadingOverlayFadesOutAsItGoes) {
    // stage's game window, key and covering the screen as shown.
    Application::shared().setShownOrientation(platform::ui::kOrientationLandscapeRight);
    auto game = std::make_shared<platform::ui::Window>(platform::ui::Rect(0, 0, 480, 320));
    game->makeKeyAndVisible();
    auto overlay = [&] { return game->viewWithTag(platform::ui::ActivityOverlay::kBackdropTag); };
    const double fade = platform::ui::ActivityOverlay::kHideSeconds;
    ASSERT_NO_FATAL_FAILURE(startUp());

    // Logged out while logging in.
    rememberAlice();
    sdk.login();
    ASSERT_TRUE(overlay());
    EXPECT_EQ(shownRect(*overlay()), platform::ui::Rect(0, 0, 480, 320));
    EXPECT_EQ(overlay()->alpha(), platform::ui::ActivityOverlay::kBackdropAlpha);
    ASSERT_TRUE(pumpUntil([] { return !KXSharedInstance::sharedIns().sid().empty(); }));
    runTo(1);
    sdk.logout();
    runTo(1 + fade / 2);
    ASSERT_TRUE(overlay()) << "still fading";
    EXPECT_GT(overlay()->alpha(), 0.1);
    EXPECT_LT(overlay()->alpha(), 0.4);
    runTo(1 + fade + 0.05);
    EXPECT_FALSE(overlay());

    // Welcomed after the logging-in banner's 3 s.
    rememberAlice();
    origin = clock.now();
    sdk.login();
    ASSERT_TRUE(overlay());
    ASSERT_TRUE(pumpUntil([] { return !KXSharedInstance::sharedIns().sid().empty(); }));
    runTo(2.95);
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->alpha(), platform::ui::ActivityOverlay::kBackdropAlpha);
    runTo(3 + fade / 2);
    ASSERT_EQ(loginFinAt.size(), 1u);
    ASSERT_TRUE(overlay()) << "still fading";
    EXPECT_GT(overlay()->alpha(), 0.1);
    EXPECT_LT(overlay()->alpha(), 0.4);
    runTo(3 + fade + 0.05);
    EXPECT_FALSE(overlay());
    game->setHidden(true);
}

}  // namespace
