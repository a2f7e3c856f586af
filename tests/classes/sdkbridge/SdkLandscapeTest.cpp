// The SDK's pages and toasts on the screen the game shows: landscape, 480 x 320 points, the
// SDK's orientation 4, taps handed to the application as the desktop window hands them. Every
// point of a page, its navigation bar and its tab bar takes its own taps and the game gets
// none while a page is up; toasts show near the bottom of that screen, over pages and over the
// game alike.
#include "SdkGameFixture.h"

#include <GLES/gl.h>

#include <cmath>

#include "classes/shell/BaseView.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/Touch.h"
#include "sdk/float/KXFloatController.h"
#include "sdk/float/KXFloatMenu.h"
#include "sdk/float/KXFloatViewController.h"
#include "sdk/float/KXFloatWindow.h"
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

// The demo as a player finds it: every page its SDK opens has a way back, one page through the
// bar's back button and to the game through its back-to-game button.
class DemoPagesLeadBack : public OnTheLandscapeGame {
  protected:
    // The bar's left (back) or right (back-to-game) button now shown; null when none.
    static std::shared_ptr<KXBarButtonItem> barButton(bool left) {
        const auto controller = KXWebViewController::current();
        const std::shared_ptr<KXNavigationBar> bar = controller ? controller->navigationBar() : nullptr;
        if (!bar || !bar->topItem()) return nullptr;
        return left ? bar->topItem()->leftBarButtonItem : bar->topItem()->rightBarButtonItem;
    }
    void tapButton(const std::shared_ptr<KXBarButtonItem>& button) {
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->backgroundView()) << "the bundle's picture " << button->imageName();
        const Rect box = shownBox(*button);
        EXPECT_TRUE(onScreen(box)) << box;
        tap({box.midX(), box.midY()});
    }

    // The page shown, loaded and up, is at a path ending so.
    bool pageAt(const std::string& path) {
        return framesUntil([&] {
            if (!KXWindow::sharedIns().isInSDK() || shownPage() == nullptr) return false;
            const std::optional<std::string> at = evaluate("location.pathname");
            return at && at->size() > path.size() + 1 &&
                   at->compare(at->size() - path.size() - 1, path.size(), path) == 0;
        });
    }

    // Taps the middle of an element of the page, as the player would.
    void tapInPage(const std::string& selector) {
        const std::optional<std::string> json =
            evaluate("(function () { var r = document.querySelector(" + nlohmann::json(selector).dump() +
                     ").getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
        ASSERT_TRUE(json) << selector;
        const nlohmann::json middle = nlohmann::json::parse(*json);
        const platform::ui::View& page = *KXWebViewController::current()->webView()->view();
        tap(page.convertPointToScreen({middle[0].get<double>(), middle[1].get<double>()}));
    }

    // From the page at `path`: the link to `linked`, then the bar's back button, which shows
    // only while there is a page to go back to.
    void followAndComeBack(const std::string& link, const std::string& linked, const std::string& path) {
        SCOPED_TRACE("the link " + link + " of " + path);
        ASSERT_TRUE(pageAt(path)) << console.printed();
        EXPECT_FALSE(barButton(true)) << "no back button on the first page";
        ASSERT_NO_FATAL_FAILURE(tapInPage(link));
        ASSERT_TRUE(pageAt(linked)) << console.printed();
        ASSERT_TRUE(framesUntil([] { return barButton(true) != nullptr; }))
            << "a back button once a link was followed";
        ASSERT_NO_FATAL_FAILURE(tapButton(barButton(true)));
        ASSERT_TRUE(pageAt(path)) << console.printed();
        EXPECT_TRUE(framesUntil([] { return barButton(true) == nullptr; })) << "back on the first page";
    }

    // The bar's back-to-game button closes the SDK's window and the game takes the screen again.
    void backToTheGame() {
        ASSERT_NO_FATAL_FAILURE(tapButton(barButton(false)));
        ASSERT_TRUE(framesUntil([] {
            return KXWindow::sharedIns().sdkStatus() == KXWindow::kStatusDismissed;
        })) << console.printed();
        EXPECT_EQ(KXWindow::sharedIns().kxWindow(), nullptr);
        EXPECT_TRUE(shell->window().isKeyWindow());
    }

    // The view a touch at a point of the screen would begin in.
    static const platform::ui::View* touchedAt(Point shown) {
        const std::vector<platform::ui::Window*> stack = platform::ui::Application::shared().windows();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if ((*it)->isHidden()) continue;
            if (const platform::ui::View* hit = (*it)->hitTest((*it)->convertFromSuperview(shown)))
                return hit;
        }
        return nullptr;
    }

    // Opens a page of the floating menu by tapping the floating button, then the item.
    void openFromTheFloatingMenu(const std::string& business) {
        // Up and uncovered (the welcome banner lies over it for a while after a login).
        ASSERT_TRUE(framesUntil([] {
            const auto window = KXFloatController::windowFloat();
            const auto* controller = window ? window->rootFloatViewController() : nullptr;
            return controller &&
                   touchedAt(shownBox(*controller->floatButton()).mid()) == controller->floatButton().get();
        })) << "the floating button";
        const auto window = KXFloatController::windowFloat();
        KXFloatViewController& controller = *window->rootFloatViewController();
        tap(shownBox(*controller.floatButton()).mid());
        ASSERT_TRUE(framesUntil([&] {
            return window->floatButtonState() == 1 && controller.menuView() &&
                   controller.menuView()->alpha() == 1 && controller.view()->isUserInteractionEnabled();
        })) << "the menu";
        const KXFloatMenu* menu = nullptr;
        for (const auto& sub : controller.menuView()->subviews())
            if (!menu) menu = dynamic_cast<const KXFloatMenu*>(sub.get());
        ASSERT_TRUE(menu);
        const std::vector<std::string>& businesses = menu->itemBusinessArray();
        const auto at = std::find(businesses.begin(), businesses.end(), business);
        ASSERT_NE(at, businesses.end()) << business;
        tap(shownBox(*menu->items()[static_cast<std::size_t>(at - businesses.begin())]).mid());
    }
};

TEST_F(DemoPagesLeadBack, FromTheLoginPageAndThePagesItLinksTo) {
    SHELL_REQUIRE_GL();
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(waitForTheLoginPage());
    for (const auto& [link, linked] :
         {std::pair{"#register", "account/register.html"}, std::pair{"#history", "account/history.html"}})
        ASSERT_NO_FATAL_FAILURE(followAndComeBack(link, linked, "account/login.html"));
    ASSERT_NO_FATAL_FAILURE(backToTheGame());
    EXPECT_NE(KxIOSAPI::getLoginState(), 1);
}

TEST_F(DemoPagesLeadBack, FromThePagesOfTheFloatingMenuAndTheirLinks) {
    SHELL_REQUIRE_GL();
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(waitForTheLoginPage());
    ASSERT_NO_FATAL_FAILURE(logInThroughThePage("demo", "demo1234", false));
    ASSERT_TRUE(framesUntil([] { return KxIOSAPI::getLoginState() == 1; })) << console.printed();
    ASSERT_TRUE(framesUntil([] { return KXWindow::sharedIns().sdkStatus() == KXWindow::kStatusDismissed; }));

    // Each item's page, the pages its links lead to, and back to the game.
    struct Case {
        const char* business;
        const char* page;
        std::vector<std::pair<const char*, const char*>> links;
    };
    for (const Case& c :
         {Case{"help", "help/index.html", {{"a", "main/index.html"}}},
          Case{"user_center",
               "user_center/index.html",
               {{"#password", "account/password.html"}, {"#history", "account/history.html"}}}}) {
        SCOPED_TRACE(c.business);
        ASSERT_NO_FATAL_FAILURE(openFromTheFloatingMenu(c.business));
        for (const auto& [link, linked] : c.links)
            ASSERT_NO_FATAL_FAILURE(followAndComeBack(link, linked, c.page));
        ASSERT_NO_FATAL_FAILURE(backToTheGame());
    }
}

// The game that paints its whole screen one colour (sdkgame's green) and opens its login page
// once the SDK is up: wherever the page is, from the slide's first step on, the game must not
// show through it.
class OverTheOneColourGame : public SdkGame {
  protected:
    // The pixels of a composed screen (rows top first, `scale` pixels a point) whose centres
    // lie inside the box (in points) and show the game, whole or blended with what is over it:
    // their count and the first few. The game is green (0x30A050); nothing of the page, its
    // bars or the demo's pages is.
    static std::string gameShowingIn(const std::vector<uint8_t>& rgba, double scale, const Rect& box) {
        const int width = static_cast<int>(std::lround(kShownWidth * scale));
        const int height = static_cast<int>(std::lround(kShownHeight * scale));
        const auto firstPixelFrom = [scale](double edge) {
            return static_cast<int>(std::ceil(edge * scale - 0.5));
        };
        const int left = std::max(0, firstPixelFrom(box.minX())),
                  right = std::min(width, firstPixelFrom(box.maxX()));
        const int top = std::max(0, firstPixelFrom(box.minY())),
                  bottom = std::min(height, firstPixelFrom(box.maxY()));
        std::string found;
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const uint8_t* p = &rgba[static_cast<std::size_t>(y * width + x) * 4];
                if (p[1] <= p[0] + 8 || p[1] <= p[2] + 8) continue;
                if (++count <= 5) found += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        return count == 0 ? "" : std::to_string(count) + " pixels, first at" + found;
    }

    // The page's place on the screen as shown: the page controller's view, its bars included.
    static Rect pagesPlace() {
        const auto controller = KXWebViewController::current();
        return controller ? controller->view()->convertRectToScreen(controller->view()->bounds()) : Rect();
    }
    // Whether the page has shown its first frame.
    static bool pageDrawn() {
        const auto controller = KXWebViewController::current();
        const auto* page =
            controller && controller->webView()
                ? dynamic_cast<const platform::ui::BitmapView*>(controller->webView()->view().get())
                : nullptr;
        return page != nullptr && page->pixelWidth() > 0;
    }
};

TEST_F(OverTheOneColourGame, ThePagesPlaceIsOpaqueFromTheSlidesFirstStep) {
    SHELL_REQUIRE_GL();
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    platform::ui::ScreenCompositor compositor(shell->canvas().weak_from_this());
    ASSERT_TRUE(framesUntil([] { return KXWindow::sharedIns().sdkStatus() == KXWindow::kStatusPresenting; }))
        << console.printed();

    // The page's place on the composed screen, wherever the page is; what is checked counts as
    // before or after the page's first frame, when the place is on the screen.
    int checkedBeforeTheFirstFrame = 0, checkedAfterIt = 0;
    const auto checkThePagesPlace = [&] {
        const bool drawn = pageDrawn();
        const Rect place = pagesPlace();
        const std::vector<uint8_t> shot = compositor.compose(*shell->canvas().screen(), 1.5).readRGBA();
        EXPECT_EQ(gameShowingIn(shot, 1.5, place), "")
            << "the page at " << place << (drawn ? ", drawn" : ", before its first frame");
        if (place.minY() < kShownHeight) ++(drawn ? checkedAfterIt : checkedBeforeTheFirstFrame);
    };
    // Each step of the slide, the animation clock moved on a 60th of a second at a time.
    while (KXWindow::sharedIns().sdkStatus() == KXWindow::kStatusPresenting) {
        checkThePagesPlace();
        clock.advance(platform::fromSeconds(1.0 / 60));
        platform::RunLoop::main().runOnce();
    }
    ASSERT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusShown);
    // Up, and once the page has drawn its first frame.
    EXPECT_EQ(pagesPlace(), Rect(0, 0, kShownWidth, kShownHeight));
    checkThePagesPlace();
    ASSERT_TRUE(framesUntil(pageDrawn)) << console.printed();
    EXPECT_EQ(pagesPlace(), Rect(0, 0, kShownWidth, kShownHeight));
    checkThePagesPlace();
    // The page's process starts and loads it while the slide runs: its first steps show the
    // page's place with nothing of the page drawn yet.
    EXPECT_GT(checkedBeforeTheFirstFrame, 0) << "no step was checked before the page's first frame";
    EXPECT_GT(checkedAfterIt, 0);
}

TEST_F(OverTheOneColourGame, NoRowOfTheGameShowsBetweenThePageAndItsTabBarAtAnyScale) {
    SHELL_REQUIRE_GL();
    useBundleCopy([](const fs::path& copy) {
        std::ofstream(copy / "kxgame/ui/demo/conf/bottom_menu.json")
            << R"({"visiblePattern": [".*/account/login\\.html.*"],
                  "menuItems": [{"title": "首页", "action": {"business": "home"}},
                                {"title": "帮助", "action": {"business": "help"}}]})";
    });
    ASSERT_NO_FATAL_FAILURE(launch());
    if (IsSkipped()) return;
    // Up, loaded and drawn, with its tab bar.
    ASSERT_TRUE(framesUntil([&] {
        const auto controller = KXWebViewController::current();
        return KXWindow::sharedIns().isInSDK() && shownPage() != nullptr && controller &&
               controller->tabBar() && pageDrawn();
    })) << console.printed();
    const auto controller = KXWebViewController::current();
    const Rect tabBar = controller->tabBar()->convertRectToScreen(controller->tabBar()->bounds());
    ASSERT_EQ(tabBar.minY(), kShownHeight - KXWebViewController::kTabBarHeight);

    platform::ui::ScreenCompositor compositor(shell->canvas().weak_from_this());
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(::testing::Message() << "at " << scale << " pixels a point");
        // The game's colour under everything, at this scale.
        const auto game = platform::ScreenFramebuffer::create(static_cast<int>(kShownWidth * scale),
                                                              static_cast<int>(kShownHeight * scale));
        ASSERT_TRUE(game);
        glClearColor(0x30 / 255.0f, 0xA0 / 255.0f, 0x50 / 255.0f, 1);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
        const std::vector<uint8_t> shot = compositor.compose(*game, scale).readRGBA();
        // The rows about the page's bottom edge, which is the tab bar's top.
        EXPECT_EQ(gameShowingIn(shot, scale, Rect(0, tabBar.minY() - 2, kShownWidth, 4)), "");
        EXPECT_EQ(gameShowingIn(shot, scale, pagesPlace()), "");
    }
}

}  // namespace
