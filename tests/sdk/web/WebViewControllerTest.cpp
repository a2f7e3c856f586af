// The SDK page controller with a scripted web view: the bridge gate (recorded and committed
// page), URL changes and bar geometry, tab selection, the navigation bar's rules and taps,
// the apply of a UI package update when a page appears, the entry pages and account types.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasure.h"
#include "platform/web/BridgeWhitelist.h"
#include "sdk/core/KXNodeController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXNavigationBar.h"
#include "sdk/web/KXPagePlugins.h"
#include "sdk/web/KXPageSources.h"
#include "sdk/web/KXProgressView.h"
#include "sdk/web/KXTabBar.h"
#include "sdk/web/KXTabBarController.h"
#include "sdk/web/KXUserUtil.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"
#include "tests/fixtures/ScriptedWebView.h"
#include "tests/platform/foundation/HostileFiles.h"
#include "tests/platform/foundation/Waits.h"
#include "tests/sdk/SdkTestSupport.h"
#include "tests/sdk/tips/TipsTestImages.h"

using testing_support::ScriptedWebView;

namespace {

// Answers "echo" with its arguments.
struct EchoPlugin : platform::web::BridgePlugin {
    // Returns false for any action but "echo", so the bridge sees that action as unhandled. For
    // "echo" it sends the command's own arguments back under its callback id, which is what
    // answered() searches the page's scripts for.
    bool execute(const std::string& action, const platform::web::BridgeCommand& command) override {
        if (action != "echo") return false;
        commandDelegate()->sendPluginResult(command.callbackId, command.arguments, true);
        return true;
    }
};

// Parent folders are created first because the bundle's temporary directory starts empty. Binary
// mode stores the text byte for byte.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each test starts from the same state: a reset window, empty bar caches, no selected tab item, no
// shared whitelist, and a 320 by 480 screen at scale 2. It also sets orientation 0 and a bundle
// holding the bridge settings plus the login and pay pages. Every controller gets a
// ScriptedWebView in place of a real engine, and the echo plugin is registered.
class WebViewControllerTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        KXWindow::resetForTesting();
        KXNavBarConfigController::clearCache();
        KXTabBarController::clearCache();
        KXTabBarController::releaseSelectedTabBarItem();
        platform::web::BridgeWhitelist::setShared(nullptr);
        platform::ui::Application::shared().setScreen({320, 480}, 2);
        VIDuvuVez::defaultSDK().setOrientation(0);
        sdk::setBundleDirectory(bundle.path());
        // The messages posted by answered() name the service "echoService", and the tests expect
        // that to reach this "echoservice" entry. "*.example.com" is the bundle's host list: a
        // later test expects pay.example.com to pass and the bare example.com not to.
        writeFile(bundle.path() / "bridge-settings.json",
                  R"({"Plugins": {"echoservice": "EchoService"}, "ExternalHosts": ["*.example.com"]})");
        writeFile(bundle.path() / "kxgame/ui/main/login/index.html", "<html></html>");
        writeFile(bundle.path() / "kxgame/ui/main/pay/index.html", "<html></html>");
        // The factory is registered under the class name the settings file maps the service to.
        platform::web::BridgePluginClasses::add("EchoService", [] { return std::make_unique<EchoPlugin>(); });
        // From here on, the controller's web view is whatever ScriptedWebView::make builds; show()
        // then picks it up through ScriptedWebView::last().
        platform::web::BridgeViewController::setWebViewMaker(&ScriptedWebView::make);
        KXPageSources::install({});
        // The first callback maps a node name to its start page: login and pay give
        // bundle-relative pages and shop gives an absolute https address. Any other name gives an
        // empty string, and the second callback is left empty.
        KXNodeController::setSources({[](std::string_view name) -> std::string {
                                          if (name == "login") return "main/login/index.html";
                                          if (name == "pay") return "main/pay/index.html";
                                          if (name == "shop") return "https://shop.example.com/";
                                          return "";
                                      },
                                      {}});
    }
    // Every global hook set in SetUp is undone here, so the WebPagesTest cases below, which use no
    // fixture, see none of them. The window is reset before the web view maker is cleared.
    void TearDown() override {
        KXWindow::resetForTesting();
        platform::web::BridgeViewController::setWebViewMaker({});
        platform::web::BridgeWhitelist::setShared(nullptr);
        KXPageSources::install({});
        KXNodeController::setSources({});
        sdk::setBundleDirectory({});
        SdkTest::TearDown();
    }

    std::string pageURL(const std::string& relative) const {
        return "file://" + (bundle.path() / "kxgame/ui" / relative).string();
    }
    // The web view is taken right after the controller is made, so it is the one this controller
    // created. The loop then runs so that posted layout, loads and notifications have ended before
    // the test looks.
    std::shared_ptr<KXWebViewController> show(const std::string& startPage) {
        auto controller = KXWebViewController::showWebViewControllerWithStartPage(startPage);
        page = ScriptedWebView::last();
        settle();
        return controller;
    }
    // Runs the main loop for 0.6 seconds; everything the tests check after a load or a bridge
    // message relies on this having let posted work finish.
    void settle() { platform::RunLoop::main().runFor(platform::fromSeconds(0.6)); }
    // Only scripts added after the message are searched, so a result left by an earlier call does
    // not count. It returns false both when the gate refuses the message and when no plugin
    // answers. The id is pasted into JSON and into the search text unescaped, so it must hold no
    // double quote.
    bool answered(const std::string& id) {
        const std::size_t before = page->scripts().size();
        page->postBridgeMessage(R"({"callbackId":")" + id + R"(","service":"echoService","action":"echo"})");
        settle();
        for (std::size_t i = before; i < page->scripts().size(); ++i)
            if (page->scripts()[i].find("onResult(\"" + id + "\"") != std::string::npos) return true;
        return false;
    }

    // The page pointer is never deleted by the test. It is set by show(), and directly by tests
    // that open the controller themselves.
    testing_support::TempDir bundle;
    ScriptedWebView* page = nullptr;
};

// The bridge answers only while both the page recorded in the shared instance and the page
// committed in the view are allowed. The local start page passes first.
TEST_F(WebViewControllerTest, TheGateFollowsTheRecordedAndTheCommittedPage) {
    auto controller = show("main/login/index.html");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->loads()[0].url, pageURL("main/login/index.html"));
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), pageURL("main/login/index.html"));
    EXPECT_TRUE(answered("local"));

    struct Case {
        const char* name;
        std::string load;      // what the page goes to
        std::string recorded;  // currURLStr forced afterwards ("" keeps what the controller recorded)
        bool allowed;
    } cases[] = {
        {"whitelisted https page (bundle's ExternalHosts)", "https://pay.example.com/a", "", true},
        {"foreign https page", "https://evil.net/a", "", false},
        {"file outside the UI roots", "file:///etc/hosts", "", false},
        {"file escaping the root", pageURL("main/../../../secret.html"), "", false},
        {"other scheme keeps the bars but is refused", "data:text/html,hi", "", false},
        {"recorded page allowed, committed page foreign", "https://evil.net/b", pageURL("main/login/index.html"),
         false},
        {"committed page allowed, recorded page foreign", pageURL("main/pay/index.html"), "https://evil.net/", false},
        {"back to a local page", pageURL("main/pay/index.html"), "", true},
    };
    // Each case commits its load and lets it settle before the recorded page is forced. Otherwise
    // the controller's own recording of the load would overwrite the forced value.
    for (const Case& c : cases) {
        page->loadURL(c.load, 20);
        settle();
        if (!c.recorded.empty()) KXSharedInstance::sharedIns().setCurrURLStr(c.recorded);
        // Take the case "recorded page allowed, committed page foreign": the view sits on
        // evil.net/b while the recorded page is the login page, and the message is still refused.
        // In the reverse case, the view is on the pay page with evil.net recorded, and the message
        // is refused too.
        EXPECT_EQ(answered(c.name), c.allowed) << c.name;
    }
    // No page recorded at all.
    KXSharedInstance::sharedIns().setCurrURLStr("");
    // With nothing recorded, the message is refused even though the view still holds the local pay
    // page from the last case.
    EXPECT_FALSE(answered("none"));
}

// The host list is chosen in order: a controller's own list, else the shared instance's list, else
// the bundle's ExternalHosts.
TEST_F(WebViewControllerTest, TrustedHostsComeFromThePageControllerElseStartUpElseTheBundle) {
    EXPECT_TRUE(KXUrlUtil::isHostTrusted("pay.example.com")) << "the bundle's ExternalHosts";
    EXPECT_FALSE(KXUrlUtil::isHostTrusted("example.com"));
    // A shared list replaces the bundle's list rather than adding to it, so pay.example.com stops
    // passing.
    KXSharedInstance::sharedIns().setWhiteList(std::vector<std::string>{"only.example.org"});
    EXPECT_FALSE(KXUrlUtil::isHostTrusted("pay.example.com"));
    EXPECT_TRUE(KXUrlUtil::isHostTrusted("only.example.org"));
    // Passing nullopt removes the shared list, which lets the bundle's list, and then the
    // controller's, apply again.
    KXSharedInstance::sharedIns().setWhiteList(std::nullopt);
    // Once a controller is constructed with "*.page.net", subdomains of page.net pass and the
    // bundle's host no longer does.
    auto controller = std::make_shared<KXWebViewController>(std::vector<std::string>{"*.page.net"});
    EXPECT_TRUE(KXUrlUtil::isHostTrusted("a.page.net"));
    EXPECT_FALSE(KXUrlUtil::isHostTrusted("pay.example.com"));
}

// In the top bar file, the "default" entry titles every page "Top", and the "bare" entry hides the
// top bar on any pay page. The bottom menu appears only on addresses ending in "#tabs". Each
// tab-bar notification's bool is collected, so the last one can be checked against the case.
TEST_F(WebViewControllerTest, URLChangesSetTheBarsInPortraitAndLandscape) {
    writeFile(bundle.path() / "tb_ui_config.json",
              R"([{"name": "default", "topBar": {"text": "Top"}},
                  {"name": "bare", "match": [".*/pay/.*"], "topBar": {"visible": false}}])");
    writeFile(bundle.path() / "bottom_menu.json",
              R"({"visiblePattern": [".*#tabs"], "menuItems": [{"title": "A", "action": {"business": "a"}}]})");
    std::vector<bool> tabShowing;
    platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        "KX_PLUME_MSG_IS_TABBAR_SHOWING",
        [&](const platform::Notification& n) { tabShowing.push_back(*n.objectAs<bool>()); });

    // Bar heights are 44 in portrait and 32 in orientation 1; 0 means no top bar is expected. The
    // pay cases exercise the "bare" entry, with and without tabs.
    struct Case {
        int orientation;
        const char* relative;
        double barHeight;  // 0: no bar
        bool tabs;
    } cases[] = {
        {0, "main/login/index.html", 44, false},
        {1, "main/login/index.html", 32, false},
        {0, "main/pay/index.html", 0, false},
        {0, "main/login/index.html#tabs", 44, true},
        {1, "main/pay/index.html#tabs", 0, true},
    };
    for (const Case& c : cases) {
        VIDuvuVez::defaultSDK().setOrientation(c.orientation);
        // The window is reset before each show, so each case starts from an empty window.
        KXWindow::resetForTesting();
        auto controller = show(c.relative);
        const platform::ui::Rect frame = controller->view()->frame();
        // In orientation 1 the view's frame is read with its axes swapped. Portrait case four, on
        // a 320 by 480 frame, expects the page at {0, 44, 320, 480 - 44 - 49 = 387}.
        const bool landscape = c.orientation == 1;
        const double w = landscape ? frame.height() : frame.width();
        const double h = landscape ? frame.width() : frame.height();
        SCOPED_TRACE(c.relative + std::string(landscape ? " landscape" : " portrait"));
        if (c.barHeight > 0) {
            ASSERT_NE(controller->navigationBar(), nullptr);
            EXPECT_EQ(controller->navigationBar()->frame(), (platform::ui::Rect{0, 0, w, c.barHeight}));
            EXPECT_EQ(controller->navigationBar()->topItem()->title, "Top");
        } else {
            EXPECT_EQ(controller->navigationBar(), nullptr);
        }
        EXPECT_EQ(controller->tabBar() != nullptr, c.tabs);
        // 49 is the tab bar's height; the page is shortened by it only when the tab bar is shown.
        const double tab = c.tabs ? 49 : 0;
        EXPECT_EQ(page->view()->frame(), (platform::ui::Rect{0, c.barHeight, w, h - c.barHeight - tab}));
        ASSERT_NE(controller->progressView(), nullptr);
        ASSERT_FALSE(tabShowing.empty());
        EXPECT_EQ(tabShowing.back(), c.tabs);
    }
    // The portrait and landscape "#tabs" cases must have logged the tab bar being shown at least
    // once.
    EXPECT_TRUE(console.contains("isTabbarshow: YES"));
}

// The login page matches the bottom menu pattern, so both bars are present. Landscape right with
// setting 4 expects the page at {0, 32, 480, 320 - 32 - 49 = 239}, and portrait expects {0, 44,
// 320, 387}.
TEST_F(WebViewControllerTest, TheStartPageIsLoadedIntoItsFinalPlaceBetweenTheBars) {
    writeFile(bundle.path() / "bottom_menu.json",
              R"({"visiblePattern": [".*/login/.*"], "menuItems": [{"title": "A", "action": {"business": "a"}}]})");
    platform::ui::Application& app = platform::ui::Application::shared();
    struct Case {
        const char* name;
        int shown, setting;
        platform::ui::Rect page;  // between the bars, in the page's view
    } cases[] = {
        {"the game's landscape", platform::ui::kOrientationLandscapeRight, 4, {0, 32, 480, 320 - 32 - 49}},
        {"portrait", platform::ui::kOrientationPortrait, 0, {0, 44, 320, 480 - 44 - 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.setShownOrientation(c.shown);
        VIDuvuVez::defaultSDK().setOrientation(c.setting);
        KXWindow::resetForTesting();
        show("main/login/index.html");
        ASSERT_FALSE(page->loads().empty());
        // The engine lays the page out once: it has its place before its load is asked for.
        EXPECT_EQ(page->loads().front().frame, c.page);
        EXPECT_EQ(page->view()->frame(), c.page);
    }
    // The fixture never resets the shown orientation, so it is put back here for the tests that
    // follow.
    app.setShownOrientation(platform::ui::kOrientationPortrait);
}

// Notifications carrying about:, javascript:, data: or ftp: addresses leave the recorded page as
// it was. A change to a file address, even one that only adds a fragment, is recorded once it
// settles.
TEST_F(WebViewControllerTest, OnlyPageAddressesChangeTheRecordedPage) {
    auto controller = show("main/login/index.html");
    const std::string before = KXSharedInstance::sharedIns().currURLStr();
    for (const char* url : {"about:blank", "javascript:alert(1)", "data:text/html,x", "ftp://x.example.com/"}) {
        platform::NotificationCenter::defaultCenter().post("kx_notification_name_url_change", std::string(url));
        EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), before) << url;
    }
    page->changeURL(pageURL("main/login/index.html#/step2"));
    settle();
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), pageURL("main/login/index.html#/step2"));
}

TEST_F(WebViewControllerTest, OnlyRelativePagesArePutUnderTheUiRoot) {
    const std::string login = (bundle.path() / "kxgame/ui/main/login/index.html").string();
    struct Case {
        std::string startPage, loaded;
    };
    const Case cases[] = {
        {"main/login/index.html#form", "file://" + login + "#form"},
        {login + "#form", "file://" + login + "#form"},  // an absolute path, as the tips give the login page
        {"file://" + login, "file://" + login},
        {"https://shop.example.com/a?b=1", "https://shop.example.com/a?b=1"},
    };
    for (const Case& c : cases) {
        show(c.startPage);
        ASSERT_FALSE(page->loads().empty()) << c.startPage;
        EXPECT_EQ(page->loads()[0].url, c.loaded) << c.startPage;
        // Loaded into the page shown, a file URL stays as it is and a path becomes one.
        KXWebViewController::webViewLoadURLStr(c.loaded);
        EXPECT_EQ(page->loads().back().url, c.loaded) << c.startPage;
        KXWebViewController::webViewLoadURLStr(login);
        EXPECT_EQ(page->loads().back().url, "file://" + login) << c.startPage;
    }
}

// A page of the UI tree reached through a link that leads out of it is never loaded, whoever
// asks for it; a page the controller opens goes on as a missing one (announced, not loaded).
// The link is in another project of the bundle's tree, so that the pages of "main" still load.
TEST_F(WebViewControllerTest, APageReachedThroughALinkOutOfTheTreeIsNeverLoaded) {
    // The link is planted in the "other" project, so only that project is refused, and the main
    // pay page can still commit between the attempts.
    testing_support::TempDir outside;
    writeFile(outside / "evil.html", "<html>not ours</html>");
    std::filesystem::create_directories(bundle.path() / "kxgame/ui/other/login");
    std::filesystem::create_symlink(outside / "evil.html",
                                    bundle.path() / "kxgame/ui/other/login/linked.html");
    const std::string linked = pageURL("other/login/linked.html");

    show("other/login/linked.html");
    ASSERT_NE(page, nullptr);
    // The load is asked for once and recorded as the current page, but an empty history shows it
    // never committed.
    ASSERT_EQ(page->loads().size(), 1u);
    EXPECT_EQ(page->loads()[0].url, linked);
    EXPECT_TRUE(page->history().empty()) << "the start page's load never began";
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), linked);

    KXWebViewController::webViewLoadURLStr(pageURL("main/pay/index.html"));
    settle();
    ASSERT_EQ(page->history().size(), 1u);
    // A load the controller asks for itself is also kept from committing: history stays at the one
    // pay page, yet the recorded page follows the request.
    KXWebViewController::webViewLoadURLStr(linked);  // the controller's own load
    settle();
    EXPECT_EQ(page->history().size(), 1u);
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), linked);

    KXWebViewController::webViewLoadURLStr(pageURL("main/pay/index.html"));
    settle();
    // A navigation started by the page is refused without touching the record, so both the view
    // and the recorded page stay on the pay page.
    page->loadURL(linked, 20);  // as a link of the page or a frame would navigate
    settle();
    EXPECT_EQ(page->history().back(), pageURL("main/pay/index.html"));
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), pageURL("main/pay/index.html"));

    // The three attempts on the linked page together print the project's refusal line exactly
    // once.
    size_t lines = 0;
    for (const std::string& line : console.lines())
        lines +=
            line ==
            "ui package: the bundle's project other is not installed: login/linked.html is a symbolic link";
    EXPECT_EQ(lines, 1u);
}

// A bundle's project tree that the installation refuses (it holds a link that leads out of the
// tree, or back to a folder that holds it, or anything but files, folders and links) gives no
// page either: whatever its pages load themselves (a script, a picture, a frame) is then never
// read through them. The tree is judged before its first page loads, whether or not the
// installation looked at it in this run; each page goes on as a missing one, and the
// installation's line is written once. Links that stay inside the tree are what they name: the
// page loads, and its commands reach the plugins.
TEST_F(WebViewControllerTest, NoPageOfABundleTreeRefusedForInstallationIsLoaded) {
    // Every case plants one problem inside "main" next to a page whose script is a relative
    // "sdk.js". This way a refusal of the whole tree also covers what that page would load.
    testing_support::TempDir outside;
    writeFile(outside / "evil.js", "document.documentElement.style.background = '#ff00ff';");
    const std::filesystem::path main = bundle.path() / "kxgame/ui/main";
    writeFile(main / "account/login.html", "<html><script src=\"sdk.js\"></script></html>");
    const struct {
        const char* label;
        const char* planted;  // inside "main"
        std::function<void(const std::filesystem::path&)> plant;
        const char* problem;
    } cases[] = {
        {"a script linked from outside", "account/sdk.js",
         [&](const std::filesystem::path& at) { std::filesystem::create_symlink(outside / "evil.js", at); },
         "account/sdk.js is a symbolic link"},
        {"a link to a folder that holds it", "account/up",
         [](const std::filesystem::path& at) { std::filesystem::create_directory_symlink("../..", at); },
         "account/up is a symbolic link to a folder that holds it"},
        {"a FIFO", "pay/pipe",
         [](const std::filesystem::path& at) { ASSERT_TRUE(testing_support::makeFifo(at)); },
         "pay/pipe is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The refusals are reset and the console cleared after planting, so this case's line can
        // be printed again and counted on its own.
        c.plant(main / c.planted);
        sdk::resetUiProjectRefusalsForTesting();
        console.clear();

        show("main/account/login.html");
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->loads().size(), 1u);
        EXPECT_TRUE(page->history().empty()) << "the start page's load never began";
        EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), pageURL("main/account/login.html"));
        // The pay page lies in the same refused tree, so it does not commit either; nor does the
        // page-started load after it.
        KXWebViewController::webViewLoadURLStr(pageURL("main/pay/index.html"));
        settle();
        page->loadURL(pageURL("main/login/index.html"), 20);  // as a link of the page or a frame would
        settle();
        EXPECT_TRUE(page->history().empty());

        // "lines" counts the exact line for this case. "refusals" counts every line starting with
        // "ui package: ", since rfind at position 0 tests a prefix. Both being 1 means nothing
        // else was refused.
        size_t lines = 0, refusals = 0;  // the line, and every refusal line
        for (const std::string& line : console.lines()) {
            lines +=
                line == std::string("ui package: the bundle's project main is not installed: ") + c.problem;
            refusals += line.rfind("ui package: ", 0) == 0;
        }
        EXPECT_EQ(lines, 1u);
        EXPECT_EQ(refusals, 1u);
        // Removing the planted entry removes a link itself, not its target, so the next case
        // judges a tree with only its own problem.
        std::filesystem::remove(main / c.planted);
    }

    // The same tree without them gives its pages, with links that stay inside it too.
    writeFile(main / "lib/sdk.js", "// the pages' script");
    const struct {
        const char* label;
        std::function<void()> plant;
    } inside[] = {
        {"none", [] {}},
        {"a script that is a relative link to another folder",
         [&] { std::filesystem::create_symlink("../lib/sdk.js", main / "account/sdk.js"); }},
        {"a page that is an absolute link to another folder",
         [&] {
             std::filesystem::rename(main / "account/login.html", main / "lib/login.html");
             std::filesystem::create_symlink(main / "lib/login.html", main / "account/login.html");
         }},
        {"a page under a link to a folder",
         [&] {
             std::filesystem::remove(main / "account/login.html");
             std::filesystem::rename(main / "account", main / "pages");
             std::filesystem::create_directory_symlink("pages", main / "account");
         }},
    };
    for (const auto& c : inside) {
        SCOPED_TRACE(c.label);
        c.plant();
        sdk::resetUiProjectRefusalsForTesting();
        console.clear();
        show("main/account/login.html");
        ASSERT_NE(page, nullptr);
        // History holds the address through the link path exactly as asked, not the resolved
        // target.
        EXPECT_EQ(page->history(), std::vector<std::string>{pageURL("main/account/login.html")});
        EXPECT_TRUE(answered(c.label));
        EXPECT_FALSE(console.contains("ui package: ")) << console.printed();
    }
}

// The middle menu entry is empty and gives no item, so two items remain. Tags count only kept
// items, which makes Shop tag 1.
TEST_F(WebViewControllerTest, TabSelectionLoadsTheItemsBusinessOnce) {
    writeFile(bundle.path() / "bottom_menu.json",
              R"({"visiblePattern": [".*"], "menuItems": [{"title": "Login", "action": {"business": "login"}},
                  {}, {"title": "Shop", "action": {"business": "shop"}}]})");
    auto controller = show("main/login/index.html");
    ASSERT_NE(controller->tabBar(), nullptr);
    const auto items = controller->tabBar()->items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->tag(), 1) << "the empty entry takes no tag";
    const std::size_t loads = page->loads().size();

    // Selecting Shop looks up the "shop" business in the node sources and loads its https address
    // once. It also records the business name and the selected item.
    controller->tabBarDidSelectItem(items[1]);
    EXPECT_EQ(page->loads().size(), loads + 1);
    EXPECT_EQ(page->loads().back().url, "https://shop.example.com/");
    EXPECT_EQ(KXSharedInstance::sharedIns().currBusinessName(), "shop");
    EXPECT_EQ(KXTabBarController::selectedTabBarItem(), items[1]);

    // Selecting the item that is already selected asks for no load.
    controller->tabBarDidSelectItem(items[1]);  // already selected
    EXPECT_EQ(page->loads().size(), loads + 1);

    // No menu entry has tag 7, so nothing loads. The item still becomes the selected one.
    auto stray = std::make_shared<KXTabBarItem>("x", "", "", 7);
    controller->tabBarDidSelectItem(stray);
    EXPECT_EQ(page->loads().size(), loads + 1);
    EXPECT_EQ(KXTabBarController::selectedTabBarItem(), stray);

    controller->tabBarDidSelectItem(items[0]);
    EXPECT_EQ(page->loads().back().url, pageURL("main/login/index.html"));
}

// The file holds an array, not an object, so no model is built. configTabBar then reports failure
// and empties the bar pointer it was handed.
TEST_F(WebViewControllerTest, TheTabBarFileMustBeADictionary) {
    KXTabBarController::loadTabBarConfigText(R"([{"visiblePattern": [".*"]}])");
    EXPECT_EQ(KXTabBarController::tabBarModel(), nullptr);
    auto bar = std::make_shared<KXTabBar>(platform::ui::Rect{0, 0, 320, 49});
    EXPECT_FALSE(KXTabBarController::configTabBar(bar, "file:///x"));
    EXPECT_EQ(bar, nullptr);
}

// The default entry has an unreadable color and a back-page button. The pay entry matches by
// pattern and nests its styles under "config". The string entry is not an object and is skipped,
// and the rest still load.
TEST_F(WebViewControllerTest, NavigationBarRules) {
    KXNavBarConfigController::loadNavBarConfigText(R"([
        {"name": "default", "topBar": {"backgroundColor": "nonsense"},
         "topBarBtnBackPage": {"text": "Back", "btnShape": "back"}},
        {"name": "pay", "match": ["file://.*/pay/index\\.html"],
         "config": {"topBar": {"text": "Pay", "backgroundColor": "#336699"},
                    "topBarBtnBackGame": {"text": "Go", "btnAction": "say \"hi\" </script>"}}},
        "not an entry"])");
    // ".../pay/index.htmlx" falls back to the default entry, so the pattern must match the whole
    // address. The left button appears only when the page can go back. The right button comes only
    // from the pay entry's topBarBtnBackGame.
    struct Case {
        const char* url;
        bool canGoBack;
        const char* title;
        bool left, right;
    } cases[] = {
        {"file:///ui/main/pay/index.html", false, "Pay", false, true},
        {"file:///ui/main/login/index.html", false, "青禾", false, false},
        {"file:///ui/main/login/index.html", true, "青禾", true, false},
        {"file:///ui/main/pay/index.htmlx", true, "青禾", true, false},
    };
    for (const Case& c : cases) {
        auto bar = std::make_shared<KXNavigationBar>(platform::ui::Rect{0, 0, 320, 44});
        KXNavBarConfigController::configNavBar(bar, c.url, c.canGoBack);
        ASSERT_NE(bar, nullptr) << c.url;
        EXPECT_EQ(bar->topItem()->title, c.title) << c.url;
        EXPECT_EQ(bar->topItem()->leftBarButtonItem != nullptr, c.left) << c.url;
        EXPECT_EQ(bar->topItem()->rightBarButtonItem != nullptr, c.right) << c.url;
        // The default entry's "nonsense" color gives way to the default background color as the
        // bar's tint.
        if (std::string(c.title) == "青禾") {
            EXPECT_EQ(bar->tintColor(), KXNavBarConfigController::defaultBackgroundColor());
        }
    }
    EXPECT_EQ(KXBarButtonItem::topButtonEventScript("say \"hi\" </script>\u2028"),
              "try{document.dispatchEvent(new CustomEvent('bridgeTopBtnClicked',{detail:{action:"
              "\"say \\\"hi\\\" </script>\\u2028\"}}));}catch(e){console.log(e);}");
}

// The back-page button has its own btnAction, so it shows on a freshly opened page with no
// history. Tapping it runs the event script, not a step back.
TEST_F(WebViewControllerTest, TopButtonsGoBackRaiseTheEventOrLeave) {
    writeFile(bundle.path() / "tb_ui_config.json",
              R"([{"name": "default", "topBar": {}, "topBarBtnBackPage": {"btnAction": "menu 'x'"},
                   "topBarBtnBackGame": {}}])");
    std::vector<std::string> posted;
    platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        "kxg_sdk_msg_pay_exit", [&](const platform::Notification& n) { posted.push_back(n.name); });
    auto controller = show("main/pay/index.html");
    // The node type is set after show and before the tap, so the exit notification follows the
    // type at tap time.
    KXSharedInstance::sharedIns().setCurrShowNodeType(KXSharedInstance::kNodePay);
    const KXNavigationItem& item = *controller->navigationBar()->topItem();
    ASSERT_NE(item.leftBarButtonItem, nullptr) << "a custom action shows without history";
    item.leftBarButtonItem->sendAction();
    ASSERT_FALSE(page->scripts().empty());
    EXPECT_NE(page->scripts().back().find(R"(detail:{action:"menu 'x'"})"), std::string::npos);

    ASSERT_NE(item.rightBarButtonItem, nullptr);
    // With node type pay, the back-game button posts the pay exit notification and starts
    // dismissing the window.
    item.rightBarButtonItem->sendAction();
    EXPECT_EQ(posted, std::vector<std::string>{"kxg_sdk_msg_pay_exit"});
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusDismissing);
}

// Both pictures are written and the image cache cleared, so the buttons read these sizes. The
// title is measured bold at size 12, and each button is that title's width plus 30.
TEST_F(WebViewControllerTest, BarButtonsShowTheirShapesPictureAndABoldTitle) {
    tipstest::writeTestPng(bundle.path() / "button_back.png", 40, 30);
    tipstest::writeTestPng(bundle.path() / "button_bar.png", 20, 28);
    platform::ui::clearUiImageCache();
    const platform::ui::Size title = platform::ui::wrapText("Close", 12, {1e6, 1e6}, true).size;
    ASSERT_GT(title.width, platform::ui::wrapText("Close", 12, {1e6, 1e6}).size.width) << "bold is wider";
    // Back buttons are 30 high from a 40 by 30 picture, and 22.5 in landscape, three quarters of
    // 30. Rect buttons are 28 and 21, and plain buttons are the title's height. A back title's
    // middle sits 11 short of the right edge less half the title: for a 40 wide title, 70 - 11 -
    // 20 = 39 instead of 35.
    struct Case {
        int shape;
        bool landscape;
        double height;    // the picture's, three quarters of it in landscape; a plain button's title line
        double leftCap;   // of the stretched picture; 0: none
        double titleMid;  // the title's middle, across
    } cases[] = {
        {KXBarButtonItem::kBack, false, 30, 20, title.width + 30 - 11 - title.width / 2},
        {KXBarButtonItem::kBack, true, 22.5, 20, title.width + 30 - 11 - title.width / 2},
        {KXBarButtonItem::kRect, false, 28, 5, (title.width + 30) / 2},
        {KXBarButtonItem::kRect, true, 21, 5, (title.width + 30) / 2},
        {KXBarButtonItem::kPlain, false, title.height, 0, (title.width + 30) / 2},
        {KXBarButtonItem::kPlain, true, title.height, 0, (title.width + 30) / 2},
    };
    for (const Case& c : cases) {
        // Shape times ten plus the landscape flag puts both into one traced number.
        SCOPED_TRACE(c.shape * 10 + c.landscape);
        VIDuvuVez::defaultSDK().setOrientation(c.landscape ? 1 : 0);
        const auto button = KXRightBarButtonItem::make("Close", c.shape, "");
        EXPECT_EQ(button->frame(), (platform::ui::Rect{0, 0, title.width + 30, c.height}));
        EXPECT_TRUE(button->titleLabel().isBold());
        EXPECT_EQ(button->titleLabel().fontSize(), 12);
        EXPECT_DOUBLE_EQ(button->titleLabel().frame().midX(), c.titleMid);
        EXPECT_DOUBLE_EQ(button->titleLabel().frame().midY(), c.height / 2);
        ASSERT_EQ(button->backgroundView() != nullptr, c.leftCap > 0);
        if (c.leftCap > 0) {
            EXPECT_EQ(button->backgroundView()->frame(), button->bounds());
            EXPECT_EQ(button->backgroundView()->capLeft(), c.leftCap);
            EXPECT_EQ(button->backgroundView()->capTop(), 0);
            // The background is the first subview, so it is drawn under the title label.
            EXPECT_EQ(button->subviews().front(), button->backgroundView()) << "under the title";
        }
    }
    // A shape whose picture is missing shows its title as a plain button does.
    VIDuvuVez::defaultSDK().setOrientation(0);
    // With the rect picture removed and the cache cleared, a rect button falls back to a plain
    // title-high button with no background.
    std::filesystem::remove(bundle.path() / "button_bar.png");
    platform::ui::clearUiImageCache();
    const auto pictureless = KXLeftBarButtonItem::make("Close", KXBarButtonItem::kRect, "");
    EXPECT_EQ(pictureless->backgroundView(), nullptr);
    EXPECT_EQ(pictureless->frame().height(), title.height);
}

// The page plugins are registered, so the controller can run a KXAppService command. backHistory
// goes back from pay to login.
TEST_F(WebViewControllerTest, BackHistoryGoesBackThroughTheControllerAndAnnouncesTheAddressAtOnce) {
    registerPagePlugins();
    auto controller = show("main/login/index.html");
    page->loadURL(pageURL("main/pay/index.html"), 20);
    settle();
    ASSERT_EQ(KXSharedInstance::sharedIns().currURLStr(), pageURL("main/pay/index.html"));
    // Announced as the command runs, before the web view says anything of the step.
    platform::web::BridgeCommand command;
    command.callbackId = "b1";
    command.className = "KXAppService";
    command.methodName = "backHistory";
    // No settle follows: the recorded page must already be the login page when executeCommand
    // returns.
    ASSERT_TRUE(controller->executeCommand(command));
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), pageURL("main/login/index.html"));
    EXPECT_EQ(page->currentURL(), pageURL("main/login/index.html"));
}

// The right button's existing title, shape and action survive an update that only says it is
// visible. A later update hiding the top bar empties the bar pointer.
TEST_F(WebViewControllerTest, RestylingKeepsWhatThePageLeavesOut) {
    auto bar = std::make_shared<KXNavigationBar>(platform::ui::Rect{0, 0, 320, 44});
    bar->pushItem({"T", nullptr, KXRightBarButtonItem::make("Close", KXBarButtonItem::kRect, "shut")});
    KXNavBarConfigController::updateNavBar(bar, nlohmann::json::parse(R"({"topBarBtnBackGame": {"visible": true}})"));
    ASSERT_NE(bar->topItem()->rightBarButtonItem, nullptr);
    EXPECT_EQ(bar->topItem()->rightBarButtonItem->title(), "Close");
    EXPECT_EQ(bar->topItem()->rightBarButtonItem->buttonType(), KXBarButtonItem::kRect);
    EXPECT_EQ(bar->topItem()->rightBarButtonItem->actionName(), "shut");
    EXPECT_EQ(bar->topItem()->title, "T");
    KXNavBarConfigController::updateNavBar(bar, nlohmann::json::parse(R"({"topBar": {"visible": false}})"));
    EXPECT_EQ(bar, nullptr);
}

// Only state 2 at appearance leads to an apply; 0, 1 and 4 leave the page alone. After an apply
// the page is stopped once, and it reloads when the apply leaves 5 or 4 but not 3. A reload loads
// the start page again and clears nodePath.
TEST_F(WebViewControllerTest, AnUpdateReadyWhenAPageAppearsIsAppliedAndThePageReloads) {
    struct Case {
        int stateAtAppearance;
        int stateAfterApply;  // what the apply leaves
        bool applies, reloads;
    } cases[] = {
        {0, 0, false, false}, {1, 1, false, false}, {4, 4, false, false},
        {2, 5, true, true},   {2, 4, true, true},   {2, 3, true, false},
    };
    for (const Case& c : cases) {
        // The two states are folded into one traced number, such as 25 for the first reloading
        // case.
        SCOPED_TRACE(c.stateAtAppearance * 10 + c.stateAfterApply);
        KXWindow::resetForTesting();
        KXSharedInstance::sharedIns().setUiUpdateState(c.stateAtAppearance);
        KXSharedInstance::sharedIns().setCurrShowNodeType(KXSharedInstance::kNodeLogin);
        // The counter is shared and atomic because the apply writes it on its own thread while the
        // main thread reads it. The installed sources may also hold the lambda past this
        // iteration.
        auto applied = std::make_shared<std::atomic<int>>(0);
        KXPageSources sources;
        // A fast apply: it may be over before the page starts watching.
        sources.updatePackageIfNeed = [applied, state = c.stateAfterApply] {
            KXSharedInstance::sharedIns().setUiUpdateState(state);
            ++*applied;
        };
        KXPageSources::install(sources);
        auto controller = show("main/login/index.html");
        // The apply runs on a thread of its own, and hands its end to the main thread.
        ASSERT_TRUE(testing_support::loopUntil([&] { return !c.applies || *applied != 0; }));
        settle();
        EXPECT_EQ(*applied, c.applies ? 1 : 0);
        EXPECT_EQ(page->stopCount(), c.applies ? 1 : 0);
        const bool reloaded = page->loads().size() == 2;
        EXPECT_EQ(reloaded, c.reloads);
        if (reloaded) {
            EXPECT_EQ(page->loads().back().url, pageURL("main/login/index.html"));
            EXPECT_EQ(controller->nodePath(), "");
        }
    }
}

// The page reloads as soon as its apply has ended, before any time passes: the game's frames
// wait for nothing meanwhile.
TEST_F(WebViewControllerTest, ThePageReloadsAsSoonAsItsApplyHasEnded) {
    // show() is not used, because its settle would run the loop for 0.6 seconds and move the
    // clock. Only loopUntil drives the loop here.
    KXSharedInstance::sharedIns().setUiUpdateState(2);
    KXSharedInstance::sharedIns().setCurrShowNodeType(KXSharedInstance::kNodeLogin);
    KXPageSources sources;
    // As an apply ends: its last state is handed to the main thread.
    sources.updatePackageIfNeed = [] {
        platform::RunLoop::main().post([] { KXSharedInstance::sharedIns().setUiUpdateState(5); });
    };
    KXPageSources::install(sources);
    // The clock stands still: only the end of the apply can bring the reload.
    const platform::OutsideWork stillClock;
    KXWebViewController::showWebViewControllerWithStartPage("main/login/index.html");
    page = ScriptedWebView::last();
    const platform::Duration before = platform::Clock::current().now();
    EXPECT_TRUE(testing_support::loopUntil([&] { return page->loads().size() == 2; }));
    // Equal clock readings show the reload came from the posted end of the apply and not from any
    // timer.
    EXPECT_EQ(platform::Clock::current().now(), before);
    ASSERT_EQ(page->loads().size(), 2u);
    EXPECT_EQ(page->loads().back().url, pageURL("main/login/index.html"));
}

// The project folder is dropped only as the first path segment. A later "main" segment and an
// https address stay whole.
TEST(WebPagesTest, NodePathDropsOnlyALeadingProjectFolder) {
    EXPECT_EQ(KXWebViewController::nodePathOfStartPage("main/login/index.html", "main"), "login/index.html");
    EXPECT_EQ(KXWebViewController::nodePathOfStartPage("p/pay/p.html", "p"), "pay/p.html");
    EXPECT_EQ(KXWebViewController::nodePathOfStartPage("other/main/x.html", "main"), "other/main/x.html");
    EXPECT_EQ(KXWebViewController::nodePathOfStartPage("https://p.example.com/p/x", "p"), "https://p.example.com/p/x");
}

// Page values 0 and 2 map to native values 2 and 0, and 1 stays 1. The out-of-range value -1 gives
// 0. The reverse table agrees for 1 and 2, and native 0 gives 0.
TEST(WebPagesTest, AccountTypesBetweenPagesAndNativeCode) {
    const int h5[][2] = {{0, 2}, {1, 1}, {2, 0}, {-1, 0}};
    for (const auto& c : h5) EXPECT_EQ(KXUserUtil::accountTypeWithH5AccountType(c[0]), c[1]) << c[0];
    const int native[][2] = {{1, 1}, {2, 0}, {0, 0}};
    for (const auto& c : native) EXPECT_EQ(KXUserUtil::h5AccountTypeWithAccountType(c[0]), c[1]) << c[0];
}

// The second callback turns a relative entry into an absolute path. An https entry and an empty
// entry come back unchanged.
TEST(WebPagesTest, TheLoginPageAsAnAbsolutePath) {
    std::string entry;
    KXNodeController::setSources({[&](std::string_view) { return entry; },
                                  [](std::string_view relative) { return "/root/kxgame/ui/" + std::string(relative); }});
    const std::pair<std::string, std::string> cases[] = {
        {"main/login/index.html", "/root/kxgame/ui/main/login/index.html"},
        {"https://login.example.com/", "https://login.example.com/"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases) {
        entry = given;
        EXPECT_EQ(KXNodeController::entryAbsoluteFilePathOfLoginNode(), expected) << given;
    }
    // This test has no fixture, so it clears the sources itself. With none set, the pay node's
    // entry path is an empty string.
    KXNodeController::setSources({});
    EXPECT_EQ(KXNodeController::entryFilePathOfPayNode(), "");
}

}  // namespace
