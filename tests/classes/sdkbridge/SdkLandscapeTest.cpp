// The SDK's pages and toasts on the screen the game shows: landscape, 480 x 320 points, the
// SDK's orientation 4, taps handed to the application as the desktop window hands them. Every
// point of a page, its navigation bar and its tab bar takes its own taps and the game gets
// none while a page is up; toasts show near the bottom of that screen, over pages and over the
// game alike.
#include "SdkGameFixture.h"

#include "classes/shell/BaseView.h"
#include "platform/ui/Touch.h"
#include "sdk/web/KXLoadingAlertView.h"
#include "sdk/web/KXNavigationBar.h"
#include "sdk/web/KXPlume.h"
#include "sdk/web/KXTabBar.h"
#include "sdk/web/KXUIUtil.h"

namespace {

using namespace sdkgametest;
using platform::ui::Point;
using platform::ui::Rect;

constexpr double kShownWidth = 480, kShownHeight = 320;

// The demo: its SDK starts with its first frames and shows the login page.
class OnTheLandscapeGame : public SdkGame {
  protected:
    OnTheLandscapeGame() : SdkGame("demo") {}

    void SetUp() override {
        SdkGame::SetUp();
        if (!shelltest::haveGL()) return;
        server->addAccount("demo", "demo1234", "2001", "demo");
    }

    // A tap as the desktop window hands one over: pressed and released at a point of the
    // screen as shown. A page gets it in its own time.
    static void tap(Point shown) {
        platform::ui::Application& app = platform::ui::Application::shared();
        app.inject(platform::ui::TouchPhase::Began, shown);
        app.inject(platform::ui::TouchPhase::Ended, shown);
    }

    // The login page, drawn, up and taking touches.
    void waitForTheLoginPage() {
        ASSERT_TRUE(framesUntil([&] { return shownPage() != nullptr && pageHas("#account"); }))
            << console.printed();
        ASSERT_TRUE(framesUntil([] { return KXWindow::sharedIns().isInSDK(); }));
        ASSERT_TRUE(framesUntil([&] { return pageDrawn(); }));
    }

    // Has the page record where the mouse goes down on it, in its own coordinates.
    void recordPagePresses() {
        ASSERT_EQ(evaluate("window.presses = [];"
                           "document.addEventListener('mousedown', function (e) {"
                           "  presses.push([e.clientX, e.clientY]); }, true); 'recording'"),
                  "\"recording\"");
    }
    nlohmann::json pagePresses() {
        const std::optional<std::string> json = evaluate("presses");
        return json ? nlohmann::json::parse(*json, nullptr, false) : nlohmann::json();
    }

    // A view's box on the screen as shown.
    static Rect shownBox(const platform::ui::View& view) { return view.convertRectToScreen(view.bounds()); }
    static bool onScreen(const Rect& box) {
        return box.minX() >= 0 && box.minY() >= 0 && box.maxX() <= kShownWidth && box.maxY() <= kShownHeight;
    }

    // Frames until the toast of this text has faded in.
    bool toastUp(const std::string& text) {
        return framesUntil([&] {
            const auto toast = KXPlume::sharedToast();
            return toast && toast->label().text() == text && toast->alpha() == 1;
        });
    }
    // The toast now up, checked by pixel on the composed screen: within the screen and near
    // its bottom, a dark box with light text.
    void expectToastNearTheBottom(platform::ui::ScreenCompositor& compositor) {
        const auto toast = KXPlume::sharedToast();
        ASSERT_TRUE(toast);
        const Rect box = shownBox(*toast);
        SCOPED_TRACE(::testing::Message() << "the toast at " << box);
        EXPECT_TRUE(onScreen(box));
        EXPECT_NEAR(box.maxY(), kShownHeight - KXPlume::kBottomOffset, 1) << "20 points above the bottom";
        EXPECT_NEAR(box.midX(), kShownWidth / 2, 1) << "centred";
        const std::vector<uint8_t> shot = compositor.compose(*shell->canvas().screen(), 1.5).readRGBA();
        const std::vector<int> edge = shelltest::whiteGamePixel(shot, box.x() + 3, box.midY());
        EXPECT_LT(std::max({edge[0], edge[1], edge[2]}), 80) << "the dark box";
        int light = 0;
        for (double x = box.x() + 10; x < box.maxX() - 10; x += 0.67)
            light += shelltest::whiteGamePixel(shot, x, box.midY())[0] > 160;
        EXPECT_GT(light, 3) << "its text";
    }
};

TEST_F(OnTheLandscapeGame, EveryPointOfThePageAndItsBarsTakesItsOwnTapsAndTheGameNone) {
    SHELL_REQUIRE_GL();
    // The demo's package with a back-to-game button and a tab bar of three items on the login page.
    useBundleCopy([](const fs::path& copy) {
        const fs::path conf = copy / "kxgame/ui/demo/conf";
        std::ofstream(conf / "tb_ui_config.json") << R"([{"name": "default", "topBar": {"text": "stage"},
                    "topBarBtnBackGame": {"text": "返回游戏", "visible": true}}])";
        std::ofstream(conf / "bottom_menu.json") << R"({"visiblePattern": [".*/account/login\\.html.*"],
                   "menuItems": [{"title": "首页", "action": {"business": "home"}},
                                 {"title": "帮助", "action": {"business": "help"}},
                                 {"title": "用户中心", "action": {"business": "user_center"}}]})";
    });
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(waitForTheLoginPage());
    const auto controller = KXWebViewController::current();
    ASSERT_TRUE(controller);

    // The page, its bars and the overlay window cover the whole screen as shown.
    ASSERT_TRUE(controller->navigationBar());
    ASSERT_TRUE(controller->tabBar());
    EXPECT_EQ(shownBox(*controller->view()), Rect(0, 0, kShownWidth, kShownHeight));
    EXPECT_EQ(shownBox(*KXWindow::sharedIns().kxWindow()), Rect(0, 0, kShownWidth, kShownHeight));
    EXPECT_EQ(shownBox(*controller->navigationBar()), Rect(0, 0, kShownWidth, 32));
    EXPECT_EQ(shownBox(*controller->tabBar()), Rect(0, kShownHeight - 49, kShownWidth, 49));
    const Rect page = shownBox(*controller->webView()->view());
    EXPECT_EQ(page, Rect(0, 32, kShownWidth, kShownHeight - 32 - 49));

    // A tap at the middle of each quarter of the width, and one at the right edge, reach the
    // page where they were made; the game hears none of them.
    const TouchState before = BaseView::touchState();
    ASSERT_NO_FATAL_FAILURE(recordPagePresses());
    const std::vector<double> xs = {60, 180, 300, 420, kShownWidth - 0.5};
    for (double x : xs)
        tap({x, 150});
    nlohmann::json presses;
    ASSERT_TRUE(framesUntil([&] {
        presses = pagePresses();
        return presses.is_array() && presses.size() >= xs.size();
    })) << presses;
    ASSERT_EQ(presses.size(), xs.size()) << presses;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_NEAR(presses[i][0].get<double>(), xs[i], 1) << presses;
        EXPECT_NEAR(presses[i][1].get<double>(), 150 - page.y(), 1) << presses;
    }
    const TouchState after = BaseView::touchState();
    EXPECT_EQ(after.tempStartX, before.tempStartX) << "the game got a tap meant for the page";
    EXPECT_EQ(after.releaseX, before.releaseX) << "the game got a tap meant for the page";

    // The last of the three tab items, at the right of the bar, opens its business's page.
    tap({kShownWidth * 5 / 6, kShownHeight - 25});
    ASSERT_TRUE(framesUntil([&] {
        const std::optional<std::string> href = evaluate("location.pathname");
        return href && href->find("/user_center/index.html") != std::string::npos;
    })) << console.printed();

    // The back-to-game button at the right of the navigation bar closes the SDK's window.
    const std::shared_ptr<KXNavigationBar> bar = controller->navigationBar();
    ASSERT_TRUE(bar && bar->topItem() && bar->topItem()->rightBarButtonItem);
    const Rect button = shownBox(*bar->topItem()->rightBarButtonItem);
    EXPECT_GT(button.minX(), 320) << "on the right of the landscape bar";
    EXPECT_TRUE(onScreen(button));
    tap({button.midX(), button.midY()});
    EXPECT_GE(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusDismissing);
    EXPECT_TRUE(framesUntil([] { return KXWindow::sharedIns().sdkStatus() == KXWindow::kStatusDismissed; }));
    EXPECT_EQ(BaseView::touchState().releaseX, before.releaseX) << "the game got the button's tap";
}

TEST_F(OnTheLandscapeGame, APagesToastShowsNearTheBottomOfTheScreen) {
    SHELL_REQUIRE_GL();
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(waitForTheLoginPage());
    platform::ui::ScreenCompositor compositor(shell->canvas().weak_from_this());

    ASSERT_EQ(evaluate("sdk.call('kxcommonservice', 'toast', {msg: '页面的提示'}); 'asked'"), "\"asked\"");
    ASSERT_TRUE(toastUp("页面的提示")) << console.printed();
    expectToastNearTheBottom(compositor);

    // The loading view over the page: the whole screen dimmed, its panel in the middle.
    auto loading = std::make_shared<KXLoadingAlertView>("正在更新，请稍候...");
    loading->show();
    ASSERT_TRUE(framesUntil([&] { return loading->alert().isVisible(); }));
    platform::ui::View& panel = *loading->alert().contentView();
    ASSERT_NE(panel.window(), nullptr);
    EXPECT_EQ(shownBox(*panel.window()), Rect(0, 0, kShownWidth, kShownHeight));
    const Rect box = shownBox(panel);
    EXPECT_NEAR(box.midX(), kShownWidth / 2, 1);
    EXPECT_NEAR(box.midY(), kShownHeight / 2, 1);
    loading->dismiss();
    EXPECT_TRUE(framesUntil([&] { return !loading->alert().isVisible(); }));
}

TEST_F(OnTheLandscapeGame, ToastsShowOverTheGameAndOverTheLoginPageOfAFailedAutomaticLogin) {
    SHELL_REQUIRE_GL();
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    platform::ui::ScreenCompositor compositor(shell->canvas().weak_from_this());

    // Logged in once with the password remembered, the next login is automatic.
    ASSERT_NO_FATAL_FAILURE(waitForTheLoginPage());
    ASSERT_NO_FATAL_FAILURE(logInThroughThePage("demo", "demo1234", false));
    ASSERT_TRUE(framesUntil([] { return KxIOSAPI::getLoginState() == 1; })) << console.printed();
    ASSERT_TRUE(framesUntil([] { return KXWindow::sharedIns().sdkStatus() == KXWindow::kStatusDismissed; }));

    // Over the game.
    KXUIUtil::alertWithMsg("游戏上的提示");
    ASSERT_TRUE(toastUp("游戏上的提示")) << console.printed();
    {
        SCOPED_TRACE("over the game");
        expectToastNearTheBottom(compositor);
    }

    // Meanwhile the password changed: the automatic login fails, the login page comes up and
    // the server's answer shows as a toast over it.
    server->addAccount("demo", "changed", "2001", "demo");
    VIDuvuVez::defaultSDK().login();
    ASSERT_TRUE(toastUp("密码错误")) << console.printed();
    ASSERT_TRUE(framesUntil([] { return KXWindow::sharedIns().isInSDK(); }));
    SCOPED_TRACE("over the login page");
    expectToastNearTheBottom(compositor);
}

}  // namespace
