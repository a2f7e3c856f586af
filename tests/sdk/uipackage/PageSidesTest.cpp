// The UI package's and the web side's parts of a running SDK joined as the runtime joins them,
// with a scripted web view: the public API's entry pages come up in the overlay window from
// the installed package, the page sources answer from it, the pages' plugins reach the window
// and its navigation bar, the tips and the core reach the page shown, and the loading view
// follows the public API.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/Window.h"
#include "platform/web/BridgeWhitelist.h"
#include "sdk/core/KXNodeController.h"
#include "sdk/core/KXWebHooks.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/uipackage/KXUiPackageSide.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXNavigationBar.h"
#include "sdk/web/KXPageHooks.h"
#include "sdk/web/KXPageSources.h"
#include "sdk/web/KXTabBarController.h"
#include "sdk/web/KXWebSide.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"
#include "tests/fixtures/ScriptedWebView.h"
#include "tests/sdk/uipackage/UiPackageTest.h"

namespace {

using sdktest::writeText;
using testing_support::ScriptedWebView;

// Each test runs over the default package installed from the bundle, with both sides' hooks
// installed and every web view a scripted one that records its loads.
class PageSidesTest : public sdktest::UiPackageTest {
  protected:
    void SetUp() override {
        UiPackageTest::SetUp();
        // The window, the bar and tab caches and the shared whitelist are reset so that nothing
        // from an earlier test is reused.
        KXWindow::resetForTesting();
        KXNavBarConfigController::clearCache();
        KXTabBarController::clearCache();
        platform::web::BridgeWhitelist::setShared(nullptr);
        platform::ui::Application::shared().setScreen({320, 480}, 2);
        VIDuvuVez::defaultSDK().setOrientation(0);
        writeDefaultPackage();
        // Maps the service names that pageCalls uses to their plugins, with no external hosts.
        writeText(bundle / "bridge-settings.json",
                  R"({"Plugins": {"kxcommonservice": "KXCommonService", "kxloginservice": "KXLoginService"},
                      "ExternalHosts": []})");
        ASSERT_TRUE(install());

        // Both sides fill the same hooks object before it is installed, so the public API reaches
        // both of them.
        VIDuvuVezHooks hooks;
        KXUiPackageSide::install(hooks);
        KXWebSide::install(hooks);
        VIDuvuVezHooks::install(hooks);
        // Every web view made from here on is a ScriptedWebView, which lastLoad() reads.
        platform::web::BridgeViewController::setWebViewMaker(&ScriptedWebView::make);
    }
    // Every hook and source installed in SetUp or by the sides is cleared, so later tests start
    // without them.
    void TearDown() override {
        KXWindow::resetForTesting();
        platform::web::BridgeViewController::setWebViewMaker({});
        platform::web::BridgeWhitelist::setShared(nullptr);
        platform::ui::Application::shared().setAlertHost(nullptr);
        VIDuvuVezHooks::install({});
        KXPageSources::install({});
        KXNodeController::setSources({});
        KXWebHooks::install({});
        KXPageHooks::install({});
        KXTipsPageHooks::install({});
        UiPackageTest::TearDown();
    }

    // The slides end and the page's events arrive.
    static void settle() { platform::RunLoop::main().runFor(platform::fromSeconds(0.6)); }
    std::string installedURL(const std::string& relative) const { return "file://" + installed(relative).string(); }
    static std::string lastLoad() {
        ScriptedWebView* view = ScriptedWebView::last();
        // Empty when no web view was made or the view loaded nothing.
        return view && !view->loads().empty() ? view->loads().back().url : std::string();
    }
    // A page command as the page-side script posts it.
    static void pageCalls(const std::string& service, const std::string& action, const nlohmann::json& argument) {
        // The message names the service and the action, carries the argument as a one-element
        // array, and uses the service name plus "1" as its callback id.
        ScriptedWebView::last()->postBridgeMessage(
            nlohmann::json{{"callbackId", service + "1"}, {"service", service}, {"action", action},
                           {"arguments", nlohmann::json::array({argument})}}
                .dump());
        settle();
    }
};

TEST_F(PageSidesTest, TheLoginPageOfTheInstalledPackageComesUpInTheOverlayWindow) {
    KXSharedInstance::sharedIns().setHavedInit(true);
    VIDuvuVez::defaultSDK().login();
    settle();

    const std::shared_ptr<KXWebViewController> page = KXWebViewController::current();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusShown);
    EXPECT_EQ(KXWindow::sharedIns().kxWindow()->rootViewController(), page.get());
    ASSERT_NE(ScriptedWebView::last(), nullptr);
    EXPECT_EQ(ScriptedWebView::last()->view()->window(), KXWindow::sharedIns().kxWindow().get());
    // The login entry page comes from the installed package, fragment included, and is also
    // recorded as the current URL.
    EXPECT_EQ(lastLoad(), installedURL("login/login.html#form"));
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), installedURL("login/login.html#form"));
}

TEST_F(PageSidesTest, ThePageSourcesAnswerFromTheInstalledPackage) {
    // The business name is the installed page's fragment; an address outside the package has none.
    EXPECT_EQ(KXPageSources::businessNameOf(installedURL("main/index.html#home")), "home");
    EXPECT_EQ(KXPageSources::businessNameOf("https://elsewhere.example.com/"), "");
    VIDuvuVez::defaultSDK().setGameId(12);
    // {gameId} is replaced with the game id set on the line above.
    EXPECT_EQ(KXPageSources::withCommonParams("https://a.example.com/?g={gameId}"), "https://a.example.com/?g=12");
    EXPECT_EQ(KXNodeController::entryAbsoluteFilePathOfLoginNode(), installed("login/login.html#form").string());
    // The help API's entry is an external address.
    EXPECT_EQ(KXNodeController::getEntryUrlByApiName("help"), "https://help.example.com/faq");
    ASSERT_TRUE(KXPageSources::current().isInit());
    EXPECT_TRUE(KXPageSources::current().checkIntegrity());

    // A page opened over a changed installation resets it and comes from the bundle.
    writeText(installed("main/index.html"), "<html>changed by someone</html>");
    // After a file of the installed copy has been changed, opening a page resets the installation
    // and loads the page from the bundle's kxgame/ui copy instead.
    KXWebViewController::showWebViewControllerWithStartPage("p1/main/index.html");
    settle();
    EXPECT_FALSE(KXPageSources::current().isInit());
    EXPECT_EQ(lastLoad(), "file://" + (bundle / "kxgame/ui/p1/main/index.html").string());
}

TEST_F(PageSidesTest, ThePagesPluginsRestyleTheBarAndCloseTheWindow) {
    KXWebViewController::showWebViewControllerWithStartPage("p1/main/index.html");
    settle();
    const std::shared_ptr<KXWebViewController> page = KXWebViewController::current();
    ASSERT_NE(page, nullptr);
    int exits = 0;
    const auto exit = platform::NotificationCenter::defaultCenter().addObserver(
        "kxg_sdk_msg_sdk_exit", [&](const platform::Notification&) { ++exits; });

    pageCalls("kxcommonservice", "setNativeUIStyle", {{"topBar", {{"text", "账号 \"中心\""}}}});
    ASSERT_NE(page->navigationBar(), nullptr);
    ASSERT_TRUE(page->navigationBar()->topItem());
    // The bar title takes the text exactly as given, quotes included.
    EXPECT_EQ(page->navigationBar()->topItem()->title, "账号 \"中心\"");

    // exitSdk dismisses the window, drops the current page and posts the exit notification once.
    pageCalls("kxloginservice", "exitSdk", nlohmann::json::object());
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusDismissed);
    EXPECT_EQ(KXWebViewController::current(), nullptr);
    EXPECT_EQ(exits, 1);
}

TEST_F(PageSidesTest, TheTipsAndTheCoreReachThePageShown) {
    const KXTipsPageHooks pages = KXTipsPageHooks::current();
    // The web side filled all four tips hooks, and no page is up yet.
    ASSERT_TRUE(pages.isInSDK && pages.loginEntryURL && pages.presentPage && pages.loadURLInSDKPage);
    EXPECT_FALSE(pages.isInSDK());
    EXPECT_EQ(pages.loginEntryURL(), installed("login/login.html#form").string());
    KXWebHooks::showLoginEntryPage();  // no page up: nothing to load into
    EXPECT_EQ(KXWebViewController::current(), nullptr);

    pages.presentPage(pages.loginEntryURL());
    settle();
    // Presenting the login entry page puts a page up, so isInSDK turns true.
    EXPECT_TRUE(pages.isInSDK());
    EXPECT_EQ(lastLoad(), installedURL("login/login.html#form"));

    pages.loadURLInSDKPage(installedURL("main/index.html?g={gameId}"));
    settle();
    // No game id is set in this test, so the placeholder is filled with nothing; the page loads
    // into the page already up.
    EXPECT_EQ(lastLoad(), installedURL("main/index.html?g="));
    // With a page up, the core's request for the login entry loads into that page.
    KXWebHooks::showLoginEntryPage();
    settle();
    EXPECT_EQ(lastLoad(), installedURL("login/login.html#form"));
}

TEST_F(PageSidesTest, TheLoadingViewFollowsThePublicApi) {
    // A 480 by 320 host that counts the loading views on screen.
    auto host = std::make_shared<platform::ui::ScreenAlertHost>(platform::ui::Rect(0, 0, 480, 320));
    platform::ui::Application::shared().setAlertHost(host);
    const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    ASSERT_TRUE(hooks.showLoadingAlertView && hooks.dismissLoadingAlertView);

    hooks.showLoadingAlertView("正在更新，请稍候...");
    // A main-loop pass follows each call before the count is read.
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(host->shownCount(), 1u);
    // Another title replaces the view shown; one view stays up.
    hooks.showLoadingAlertView("正在加载");
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(host->shownCount(), 1u);
    hooks.dismissLoadingAlertView();
    platform::RunLoop::main().runOnce();
    // Dismissing removes the view, and the count returns to 0.
    EXPECT_EQ(host->shownCount(), 0u);
}

}  // namespace
