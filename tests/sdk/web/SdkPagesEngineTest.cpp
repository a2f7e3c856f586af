// The SDK's pages in the real web engine, joined as the runtime joins them (the SDK's assembly
// over the bundle's installed UI package): an entry page the public API opens calls a native
// action and gets its answer, pages outside the whitelist get none, a navigation-bar button
// reaches the page's listener, a hash change reaches the controller, a click and typed text
// reach the page's form, and the composed screen shows the overlay window with the page and its
// bars sliding up over the game; the bars' buttons of every shape and the tab bar's items show
// their pictures and take their taps (written out as screenshots); a page's timer runs on its
// own clock within the game's headless frames; an iframe of another host is neither the page's
// address nor given the bridge; a page closed by the overlay window while it loads, right after
// its first frame, while the answer to its bridge call is under way or while a script runs
// without end (its own or its owner's) crashes nothing, is let go by the engine (with its web
// process, when that runs on) and leaves the engine serving the next page. One process for all
// of them, so the engine's processes start once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "classes/shell/BaseView.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/SdlKeyboard.h"
#include "platform/ui/ShownScale.h"
#include "platform/web/BridgeWhitelist.h"
#include "platform/web/WpeEngine.h"
#include "platform/window/PngWriter.h"
#include "sdk/assembly/KXSdkAssembly.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/uipackage/KXUIProjectXMLUtil.h"
#include "sdk/uipackage/KXUiInitController.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXNavigationBar.h"
#include "sdk/web/KXTabBar.h"
#include "sdk/web/KXTabBarController.h"
#include "sdk/web/KXUiPaths.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"
#include "tests/fixtures/ChildProcesses.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/platform/foundation/Waits.h"
#include "tests/sdk/tips/TipsTestImages.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::Application;
using platform::ui::Point;
using platform::ui::TouchPhase;

// The button's action carries quotes of both kinds and a closing script tag.
const char* const kTopButtonAction = R"(say "hi" to 'them' </script>)";

// The bars' pictures (red, green, blue, alpha), each of one colour.
constexpr uint32_t kBackPicture = 0x2060E0FF;
constexpr uint32_t kBarPicture = 0x20A040FF;
constexpr uint32_t kLoginIcon = 0xE040A0FF;
constexpr uint32_t kLoginIconSelected = 0x20C0C0FF;
constexpr uint32_t kSecondIcon = 0xE08020FF;
constexpr uint32_t kSecondIconSelected = 0x8020E0FF;

// A page of the package: a colour, a listener for the navigation bar's buttons and the bridge's
// answers, and the given script.
std::string packagePage(const std::string& colour, const std::string& script) {
    return R"html(<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0; background:)html" +
           colour + R"html("><script>
window.answers = [];
window.topButtons = [];
document.addEventListener('bridgeTopBtnClicked', function (e) { window.topButtons.push(e.detail.action); });
function ask() { window.stageBridge.exec('KXCommonService', 'getFeatureSwitch', [], function (reply) { window.answers.push(reply); }); }
)html" + script + "\n</script></body></html>";
}

// What the iframe of an untrusted host tries: the bridge of its own window, the message handler,
// and its parent's bridge; it tells the parent what happened.
const char* const kUntrustedFrame = R"html(<html><body><script>
var tried = [];
function cb() { parent.postMessage('answered', '*'); }
try { window.stageBridge.exec('KXCommonService', 'getFeatureSwitch', [], cb); tried.push('own bridge'); }
catch (e) { tried.push('no own bridge'); }
try { window.webkit.messageHandlers.stageBridge.postMessage(
        {callbackId: 'F1', service: 'kxcommonservice', action: 'getFeatureSwitch'}); tried.push('handler'); }
catch (e) { tried.push('no handler'); }
try { parent.stageBridge.exec('KXCommonService', 'getFeatureSwitch', [], cb); tried.push('parent bridge'); }
catch (e) { tried.push('no parent bridge'); }
parent.postMessage(JSON.stringify(tried), '*');
</script></body></html>)html";

// The login page: red with a blue box in its top left corner, a form, a listener for the
// navigation bar's buttons, and a native call as soon as it runs.
const char* const kLoginPage = R"html(<!doctype html><html><head><meta charset="utf-8"></head>
<body style="margin:0; background:rgb(255,0,0)">
<div style="position:absolute; left:0; top:0; width:100px; height:50px; background:rgb(0,0,255)"></div>
<input id=field style="position:absolute; left:0; top:60px; width:200px; height:40px">
<button id=button style="position:absolute; left:0; top:120px; width:100px; height:40px"
        onclick="window.clicks = (window.clicks || 0) + 1">go</button>
<script>
window.answers = [];
window.topButtons = [];
document.addEventListener('bridgeTopBtnClicked', function (e) { window.topButtons.push(e.detail.action); });
window.stageBridge.exec('KXCommonService', 'getFeatureSwitch', [], function (reply) { window.answers.push(reply); });
window.asked = true;
</script></body></html>)html";

// A box that turns without end: the page draws frame after frame, even while its script is
// busy (the turn needs none).
const char* const kTurningBox = R"html(<style>
@keyframes turn { to { transform: rotate(360deg); } }
#box { position:absolute; left:40px; top:40px; width:80px; height:80px; background:rgb(0,128,255);
       animation: turn 0.5s linear infinite; }
</style><div id=box></div>)html";

// A page of the package with the turning box; askAndWait calls a native action (which keeps the
// page parameter "asked") and then keeps the page's script busy until the address answers, so
// that the native answer waits in the engine meanwhile.
std::string turningPackagePage() {
    return std::string(
               R"html(<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">)html") +
           kTurningBox + R"html(<script>
window.answers = [];
function askAndWait(url) {
  window.stageBridge.exec('KXCommonService', 'setPageParams', [{key: 'asked', value: true}],
                          function (reply) { window.answers.push(reply); });
  var request = new XMLHttpRequest();
  request.open('GET', url, false);
  try { request.send(); } catch (e) {}
}
</script></body></html>)html";
}

// A page on another host with the turning box and what is given.
std::string turningRemotePage(const char* more) {
    return std::string(R"html(<!doctype html><html><body style="margin:0">)html") + kTurningBox + more +
           "</body></html>";
}
// It loads until its picture comes.
const char* const kSlowPicture = R"html(<img src="/slow.png">)html";

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A loopback server of one page; null when it cannot start.
std::unique_ptr<fixtures::LoopbackServer> serving(const std::string& path, const char* html) {
    auto server = std::make_unique<fixtures::LoopbackServer>();
    server->server().Get(path, [html](const httplib::Request&, httplib::Response& response) {
        response.set_content(html, "text/html; charset=utf-8");
    });
    return server->start() ? std::move(server) : nullptr;
}

SDL_Event textEvent(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

// The test keys, and an SDK server nothing listens on: the SDK's own requests (logs, stats) fail
// at once rather than keep the run loop waiting for them.
nlohmann::json offlineSettings() {
    nlohmann::json root = platform::Settings::loadFile(STAGE_SDK_TEST_SETTINGS)->root();
    const std::string server = "http://127.0.0.1:" + std::to_string(fixtures::unusedLoopbackPort());
    root["sdk"]["server"] = {{"release", server}, {"test", server}};
    return root;
}

class SdkPagesOnTheEngine : public shelltest::ShellTest {
  protected:
    // The engine's settings of the environment, made before the suite's threads run.
    static void SetUpTestSuite() { platform::web::WpeEngine::prepareProcess(); }

    void SetUp() override {
        ShellTest::SetUp();
        // A device screen shaped like the game's, upright: the SDK lays out in portrait on it.
        Application::shared().setScreen({480, 320}, 2);
        // Pages are drawn at the game's scale, as the runtime sets it.
        platform::ui::setShownScale(1.5);
        VIDuvuVez::resetForTesting();
        KXSharedInstance::resetForTesting();
        KXWindow::resetForTesting();
        KXUIProjectXMLUtil::resetForTesting();
        KXNavBarConfigController::clearCache();
        KXTabBarController::clearCache();
        platform::web::BridgeWhitelist::setShared(nullptr);
        VIDuvuVez::defaultSDK().setOrientation(2);
        platform::UserDefaults::setStandardHome(home.path());
        writeBundle();

        // What the runtime does at start, then the game's start of the SDK.
        sdk::setBundleDirectory(bundle.path());
        KXUiInitController::installPathSources();
        KXUiInitController::prepareUiPackage(false);
        ASSERT_TRUE(KXUiInitController::isInit());
        KXSdkAssembly::install();
        KXSharedInstance::sharedIns().setHavedInit(true);
    }
    void TearDown() override {
        KXWindow::resetForTesting();
        platform::RunLoop::main().runFor(platform::fromSeconds(0.1));
        KXUiPaths::setSources({});
        sdk::setBundleDirectory({});
        KXUIProjectXMLUtil::resetForTesting();
        platform::web::BridgeWhitelist::setShared(nullptr);
        VIDuvuVez::resetForTesting();
        KXSharedInstance::resetForTesting();
        platform::ui::setShownScale(0);
        if (window) {
            window->setRootView(nullptr);
            window->setHidden(true);
        }
        ShellTest::TearDown();
    }

    void writeBundle() {
        writeText(bundle / "init_uiproj_portrait.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<uiconfig>
  <projects><project nbr="p1" enable="true" packTime="20240101"/></projects>
  <nodes><node nbr="login" ver="1" entry="login.html"/><node nbr="second" ver="1" entry="second.html"/>
         <node nbr="timer" ver="1" entry="timer.html"/><node nbr="turning" ver="1" entry="turning.html"/></nodes>
  <clientapis><clientapi apiName="login"/><clientapi apiName="second"/><clientapi apiName="timer"/>
              <clientapi apiName="turning"/></clientapis>
</uiconfig>
)");
        writeText(bundle / "bridge-settings.json",
                  R"({"Plugins": {"kxcommonservice": "KXCommonService", "kxloginservice": "KXLoginService"},
                      "ExternalHosts": ["*.example.com"]})");
        const fs::path project = bundle / "kxgame/ui/p1";
        writeText(project / "login/login.html", kLoginPage);
        writeText(project / "second/second.html", packagePage("rgb(255,255,0)", ""));
        // Calls the bridge after 400 ms of its own clock, keeping the page parameter "timer".
        writeText(project / "timer/timer.html",
                  packagePage("rgb(0,255,255)",
                              "setTimeout(function () { window.stageBridge.exec("
                              "'KXCommonService', 'setPageParams', [{key: 'timer', value: true}], "
                              "function (reply) { window.answers.push(reply); }); }, 400);"));
        writeText(project / "turning/turning.html", turningPackagePage());
        // Every shape of button: the login page's back-shaped left button and rect-shaped right
        // one raise events; the second page's back-shaped left one goes back and its plain right
        // one raises an event; pages of other hosts have no bar.
        writeText(project / "conf/tb_ui_config.json",
                  nlohmann::json::array(
                      {{{"name", "default"},
                        {"topBar", {{"text", "账号"}, {"visible", true}}},
                        {"topBarBtnBackPage", {{"text", "菜单"}, {"btnShape", "back"}, {"btnAction", "left-action"}}},
                        {"topBarBtnBackGame",
                         {{"text", "帮助"}, {"visible", true}, {"btnShape", "rect"}, {"btnAction", kTopButtonAction}}}},
                       {{"name", "second"},
                        {"match", {".*/second/second\\.html"}},
                        {"topBar", {{"text", "第二"}}},
                        {"topBarBtnBackPage", {{"text", "Back"}, {"btnShape", "back"}}},
                        {"topBarBtnBackGame", {{"text", "Plain"}, {"btnAction", "plain-action"}}}},
                       {{"name", "elsewhere"}, {"match", {"http://.*"}}, {"topBar", {{"visible", false}}}}})
                      .dump());
        tipstest::writeTestPng(bundle / "button_back.png", 40, 30, kBackPicture);
        tipstest::writeTestPng(bundle / "button_bar.png", 20, 28, kBarPicture);
        // Items with their pictures (the selected ones while selected), and one whose picture is
        // missing.
        tipstest::writeTestPng(project / "icons/login.png", 24, 24, kLoginIcon);
        tipstest::writeTestPng(project / "icons/login-on.png", 24, 24, kLoginIconSelected);
        tipstest::writeTestPng(project / "icons/second.png", 24, 24, kSecondIcon);
        tipstest::writeTestPng(project / "icons/second-on.png", 24, 24, kSecondIconSelected);
        writeText(project / "conf/bottom_menu.json", R"({"visiblePattern": [".*login.*", ".*second.*"],
            "menuItems": [
              {"title": "登录", "defaultIcon": "icons/login.png", "selectedIcon": "icons/login-on.png",
               "action": {"business": "login"}},
              {"title": "第二", "defaultIcon": "icons/second.png", "selectedIcon": "icons/second-on.png",
               "action": {"business": "second"}},
              {"title": "首页", "defaultIcon": "icons/missing.png", "action": {"business": "home"}}]})");
    }

    // The page the public API opens at login, once it has loaded and its slide has ended (the
    // engine holds virtual time still while a page loads).
    std::shared_ptr<KXWebViewController> openLoginPage() {
        VIDuvuVez::defaultSDK().login();
        std::shared_ptr<KXWebViewController> page = KXWebViewController::current();
        if (!page || !page->webView()) return nullptr;
        if (!waitFor([&] { return page->committedURL() == loginURL(); })) return nullptr;
        if (!windowReaches(KXWindow::kStatusShown)) return nullptr;
        return page;
    }
    std::string loginURL() const { return packageURL("login/login.html"); }
    std::string packageURL(const std::string& page) const {
        return "file://" + (home.path() / "Documents/kxgame/ui/p1" / page).string();
    }

    // Moves virtual time on by `seconds` (the windows' slides run on it), however long the
    // engine's work under way holds it still in real time.
    static void advance(double seconds) {
        ASSERT_TRUE(testing_support::clockMovesOn(platform::fromSeconds(seconds)));
    }
    // Runs the main run loop until the engine's work that holds its clock still (a page's load
    // until it is drawn, a script) is done; whether it was.
    static bool engineWorkEnds() {
        return testing_support::loopUntil([] { return platform::OutsideWork::inFlight() == 0; });
    }
    // Runs the main run loop, its clock free to move, until the overlay window has the status
    // (its slides run on that clock); whether it came.
    static bool windowReaches(int32_t status) {
        return testing_support::loopUntil([status] { return KXWindow::sharedIns().sdkStatus() == status; });
    }

    // Runs the main run loop until `done`; the engine's processes work in real time, so
    // virtual time stands still meanwhile.
    static bool waitFor(const std::function<bool()>& done) { return testing_support::waitOutside(done); }
    static std::optional<std::string> evaluate(KXWebViewController& page, const std::string& script) {
        bool answered = false;
        std::optional<std::string> answer;
        page.webView()->evaluateJavaScript(script, [&](std::optional<std::string> json) {
            answered = true;
            answer = std::move(json);
        });
        waitFor([&] { return answered; });
        return answer;
    }
    // Asks until the page answers `expected` (it acts on input in its own time).
    static bool pageAnswers(KXWebViewController& page, const std::string& script, const std::string& expected) {
        return testing_support::asksUntil([&] { return evaluate(page, script) == expected; });
    }
    // The white game, made on the phone's screen; then the device screen is shaped like the
    // game's again.
    bool makeGame() {
        Application::shared().setScreen({320, 480}, 2);
        const bool made = shelltest::makeWhiteGame(view, window);
        Application::shared().setScreen({480, 320}, 2);
        return made;
    }
    static void tap(Point at) {
        Application::shared().inject(TouchPhase::Began, at);
        Application::shared().inject(TouchPhase::Ended, at);
    }

    testing_support::TempDir home, bundle;
    platform::ScopedSettings settings{offlineSettings()};
    std::shared_ptr<BaseView> view;
    std::shared_ptr<platform::ui::Window> window;
};

TEST_F(SdkPagesOnTheEngine, TheInstalledLoginPageCallsANativeActionAndGetsItsAnswer) {
    const std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr) << "no login page in the engine";
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusShown);

    ASSERT_TRUE(pageAnswers(*page, "window.answers.length", "1"));
    const std::optional<std::string> text = evaluate(*page, "JSON.stringify(window.answers[0])");
    ASSERT_TRUE(text);
    const nlohmann::json reply = nlohmann::json::parse(nlohmann::json::parse(*text).get<std::string>());
    EXPECT_EQ(reply["success"], true);
    EXPECT_TRUE(reply["data"].contains("enableUserChange")) << reply.dump();
}

TEST_F(SdkPagesOnTheEngine, PagesOutsideTheWhitelistGetNoAnswer) {
    const std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pageAnswers(*page, "window.answers.length", "1"));

    const std::unique_ptr<fixtures::LoopbackServer> server = serving("/login.html", kLoginPage);
    ASSERT_NE(server, nullptr);
    const fs::path outsideFile = home.path() / "elsewhere/login.html";
    writeText(outsideFile, kLoginPage);
    for (const std::string& outside : {server->url("/login.html"), "file://" + outsideFile.string()}) {
        KXWebViewController::webViewLoadURLStr(outside);
        ASSERT_TRUE(waitFor([&] { return page->committedURL() == outside; })) << outside;
        ASSERT_TRUE(pageAnswers(*page, "window.asked === true", "true")) << outside;
        // The page's call went out before the answer above came back; give an answer time.
        for (int trip = 0; trip < 5; ++trip) evaluate(*page, "1");
        EXPECT_EQ(evaluate(*page, "window.answers.length"), "0") << outside;
    }

    // Back on the package's page, the same call is answered again.
    KXWebViewController::webViewLoadURLStr(loginURL());
    ASSERT_TRUE(waitFor([&] { return page->committedURL() == loginURL(); }));
    EXPECT_TRUE(pageAnswers(*page, "window.answers.length", "1"));
}

TEST_F(SdkPagesOnTheEngine, ABarButtonWithQuotesInItsNameReachesThePagesListener) {
    const std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pageAnswers(*page, "window.asked === true", "true"));
    ASSERT_NE(page->navigationBar(), nullptr);
    ASSERT_TRUE(page->navigationBar()->topItem());
    const std::shared_ptr<KXBarButtonItem> button = page->navigationBar()->topItem()->rightBarButtonItem;
    ASSERT_NE(button, nullptr);

    const platform::ui::Rect bounds = button->bounds();
    tap(button->convertPointToScreen({bounds.midX(), bounds.midY()}));
    EXPECT_TRUE(pageAnswers(*page, "window.topButtons[0]", nlohmann::json(kTopButtonAction).dump()));
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusShown) << "not the back-to-game action";
}

TEST_F(SdkPagesOnTheEngine, AHashChangeReachesTheController) {
    const std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), loginURL());

    evaluate(*page, "location.hash = 'step2'; 1");
    EXPECT_TRUE(waitFor([&] { return KXSharedInstance::sharedIns().currURLStr() == loginURL() + "#step2"; }))
        << KXSharedInstance::sharedIns().currURLStr();
    EXPECT_EQ(page->committedURL(), loginURL() + "#step2");
}

TEST_F(SdkPagesOnTheEngine, AClickAndTypedTextReachThePagesForm) {
    const std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pageAnswers(*page, "window.asked === true", "true"));
    // The page lies under the navigation bar.
    const Point origin = page->webView()->view()->convertPointToScreen({0, 0});
    EXPECT_EQ(origin.y, KXWebViewController::kNavigationBarHeight);

    tap({origin.x + 50, origin.y + 140});  // the button
    EXPECT_TRUE(pageAnswers(*page, "window.clicks", "1"));
    tap({origin.x + 50, origin.y + 80});  // the field
    EXPECT_TRUE(pageAnswers(*page, "document.activeElement.id", "\"field\""));
    EXPECT_TRUE(platform::ui::SdlKeyboard::route(textEvent("h\xC3\xA9llo")));
    EXPECT_TRUE(pageAnswers(*page, "document.getElementById('field').value", "\"h\xC3\xA9llo\""));
}

TEST_F(SdkPagesOnTheEngine, TheOverlayWindowSlidesUpOverTheGameWithThePageAndItsBars) {
    SHELL_REQUIRE_GL();
    ASSERT_TRUE(makeGame());
    platform::ui::ScreenCompositor compositor(view);

    VIDuvuVez::defaultSDK().login();
    const std::shared_ptr<KXWebViewController> page = KXWebViewController::current();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->webView(), nullptr);
    // The page's frame (the engine's pixels are BGRA), at its size under the bars and the
    // screen's scale, while the window has not moved yet.
    auto* bitmap = dynamic_cast<platform::ui::BitmapView*>(page->webView()->view().get());
    ASSERT_NE(bitmap, nullptr);
    const platform::ui::Rect area(0, 44, 480, 320 - 44 - 49);
    ASSERT_TRUE(waitFor([&] {
        if (page->webView()->view()->frame() != area || bitmap->pixelWidth() != 720 || bitmap->pixelHeight() != 340)
            return false;
        const uint8_t* middle = &bitmap->pixels()[(170 * 720 + 360) * 4];
        return middle[2] == 255 && middle[1] == 0 && middle[0] == 0;
    })) << "the page's frame at " << bitmap->pixelWidth() << " x " << bitmap->pixelHeight() << " pixels, "
        << page->webView()->view()->frame().height();
    auto write = [](const std::vector<uint8_t>& rgba, const char* name) {
        std::string problem;
        const fs::path file = fs::path(testing::TempDir()) / name;
        EXPECT_TRUE(platform::writePng(file, 720, 480, rgba.data(), platform::PixelRows::topFirst, problem)) << problem;
        EXPECT_GT(fs::file_size(file), 1000u);
    };

    // Half way up: the game above the window's top edge, the bar and the page below it.
    advance(0.25);
    const double top = page->view()->frame().y();
    ASSERT_GT(top, 40);
    ASSERT_LT(top, 240);
    const std::vector<uint8_t> sliding = compositor.compose(*view->screen(), 1.5).readRGBA();
    EXPECT_EQ(shelltest::whiteGamePixel(sliding, 240, top - 10), (std::vector<int>{255, 255, 255})) << "the game";
    EXPECT_LT(shelltest::whiteGamePixel(sliding, 400, top + 5)[0], 80) << "the navigation bar";
    EXPECT_EQ(shelltest::whiteGamePixel(sliding, 300, top + 60), (std::vector<int>{255, 0, 0})) << "the page";
    write(sliding, "sdk-page-sliding-up.png");

    ASSERT_TRUE(windowReaches(KXWindow::kStatusShown));
    const std::vector<uint8_t> shown = compositor.compose(*view->screen(), 1.5).readRGBA();
    EXPECT_LT(shelltest::whiteGamePixel(shown, 400, 5)[0], 80) << "the navigation bar";
    EXPECT_EQ(shelltest::whiteGamePixel(shown, 20, 44 + 20), (std::vector<int>{0, 0, 255})) << "the page's box";
    EXPECT_EQ(shelltest::whiteGamePixel(shown, 300, 44 + 150), (std::vector<int>{255, 0, 0})) << "the page";
    EXPECT_GT(shelltest::whiteGamePixel(shown, 470, 320 - 5)[0], 230) << "the tab bar";
    EXPECT_EQ(shelltest::whiteGamePixel(shown, 470, 320 - 5), shelltest::whiteGamePixel(shown, 470, 320 - 45));
    write(shown, "sdk-page-over-the-game.png");
}

// Whether a composed pixel is a picture's colour (give or take the blending's rounding).
bool isColour(const std::vector<int>& pixel, uint32_t rgba) {
    const int expected[3] = {static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
                             static_cast<int>((rgba >> 8) & 0xFF)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(pixel[static_cast<size_t>(i)] - expected[i]) > 3) return false;
    return true;
}

std::string rgbOf(const std::vector<int>& pixel) {
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

TEST_F(SdkPagesOnTheEngine, TheBarsShowTheirPicturesAndEveryButtonAndItemTakesItsTap) {
    SHELL_REQUIRE_GL();
    ASSERT_TRUE(makeGame());
    platform::ui::ScreenCompositor compositor(view);
    const std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pageAnswers(*page, "window.asked === true", "true"));
    auto screenshot = [&](const char* name) {
        const std::vector<uint8_t> rgba = compositor.compose(*view->screen(), 1.5).readRGBA();
        std::string problem;
        EXPECT_TRUE(platform::writePng(fs::path(testing::TempDir()) / name, 720, 480, rgba.data(),
                                       platform::PixelRows::topFirst, problem))
            << problem;
        return rgba;
    };
    auto at = [](const platform::ui::View& v, double x, double y) { return v.convertPointToScreen({x, y}); };
    auto tapMiddle = [&](const platform::ui::View& v) { tap(at(v, v.bounds().midX(), v.bounds().midY())); };

    // The login page: the back-shaped and rect-shaped buttons on their pictures, and the tab
    // bar's items with their pictures, the login item's the selected one.
    const KXNavigationItem login = *page->navigationBar()->topItem();
    ASSERT_NE(login.leftBarButtonItem, nullptr);
    ASSERT_NE(login.rightBarButtonItem, nullptr);
    ASSERT_NE(page->tabBar(), nullptr);
    const auto items = page->tabBar()->items();
    ASSERT_EQ(items.size(), 3u);
    std::vector<uint8_t> shown = screenshot("sdk-bars-login.png");
    auto pixel = [&](Point p) { return shelltest::whiteGamePixel(shown, p.x, p.y); };
    const KXBarButtonItem& left = *login.leftBarButtonItem;
    const KXBarButtonItem& right = *login.rightBarButtonItem;
    EXPECT_EQ(left.frame().height(), 30);
    EXPECT_TRUE(isColour(pixel(at(left, 8, 15)), kBackPicture)) << rgbOf(pixel(at(left, 8, 15)));
    EXPECT_TRUE(isColour(pixel(at(left, left.bounds().maxX() - 3, 15)), kBackPicture));
    EXPECT_EQ(right.frame().height(), 28);
    EXPECT_TRUE(isColour(pixel(at(right, 3, 14)), kBarPicture)) << rgbOf(pixel(at(right, 3, 14)));
    EXPECT_TRUE(isColour(pixel(at(right, right.bounds().maxX() - 3, 14)), kBarPicture));
    auto iconMiddle = [&](const KXTabBarItem& item) {
        const platform::ui::View& icon = *item.iconView();
        return pixel(at(icon, icon.bounds().midX(), icon.bounds().midY()));
    };
    EXPECT_TRUE(isColour(iconMiddle(*items[0]), kLoginIconSelected)) << rgbOf(iconMiddle(*items[0]));
    EXPECT_TRUE(isColour(iconMiddle(*items[1]), kSecondIcon)) << rgbOf(iconMiddle(*items[1]));
    EXPECT_TRUE(items[2]->iconView()->isHidden()) << "a missing picture leaves the title alone";
    EXPECT_GT(items[2]->titleLabel().frame().y(), 10);

    // Both buttons raise their events in the page.
    tapMiddle(left);
    EXPECT_TRUE(pageAnswers(*page, "JSON.stringify(window.topButtons)", nlohmann::json(nlohmann::json::array({"left-action"}).dump()).dump()));
    tapMiddle(right);
    EXPECT_TRUE(pageAnswers(*page, "window.topButtons[1]", nlohmann::json(kTopButtonAction).dump()));

    // The second item opens its business's page, which selects it.
    tapMiddle(*items[1]);
    ASSERT_TRUE(waitFor([&] { return page->committedURL() == packageURL("second/second.html"); }));
    ASSERT_TRUE(pageAnswers(*page, "window.topButtons.length", "0"));
    // Its frame is in: yellow (the engine's pixels are BGRA).
    auto* bitmap = dynamic_cast<platform::ui::BitmapView*>(page->webView()->view().get());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(waitFor([&] {
        const int w = bitmap->pixelWidth(), h = bitmap->pixelHeight();
        if (w <= 0 || h <= 0) return false;
        const uint8_t* middle = &bitmap->pixels()[(static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4];
        return middle[2] == 255 && middle[1] == 255 && middle[0] == 0;
    }));
    const KXNavigationItem second = *page->navigationBar()->topItem();
    EXPECT_EQ(second.title, "第二");
    ASSERT_NE(second.leftBarButtonItem, nullptr) << "the page can go back";
    ASSERT_NE(second.rightBarButtonItem, nullptr);
    const auto secondItems = page->tabBar()->items();
    ASSERT_EQ(secondItems.size(), 3u);
    shown = screenshot("sdk-bars-second.png");
    EXPECT_TRUE(isColour(iconMiddle(*secondItems[0]), kLoginIcon)) << rgbOf(iconMiddle(*secondItems[0]));
    EXPECT_TRUE(isColour(iconMiddle(*secondItems[1]), kSecondIconSelected)) << rgbOf(iconMiddle(*secondItems[1]));
    // The plain button: its bold title shows, light on the bar.
    const KXBarButtonItem& plain = *second.rightBarButtonItem;
    EXPECT_EQ(plain.backgroundView(), nullptr);
    EXPECT_GT(plain.frame().height(), 10);
    int light = 0;
    for (double x = 0; x < plain.bounds().width(); x += 0.67)
        for (double y = 0; y < plain.bounds().height(); y += 0.67) light += pixel(at(plain, x, y))[0] > 150;
    EXPECT_GT(light, 10) << "the plain button's title";

    tapMiddle(plain);
    EXPECT_TRUE(pageAnswers(*page, "JSON.stringify(window.topButtons)", nlohmann::json(nlohmann::json::array({"plain-action"}).dump()).dump()));
    // The back-shaped button's default action goes back to the login page.
    tapMiddle(*second.leftBarButtonItem);
    EXPECT_TRUE(waitFor([&] { return page->committedURL() == loginURL(); }));
    EXPECT_EQ(KXWindow::sharedIns().sdkStatus(), KXWindow::kStatusShown);
}

TEST_F(SdkPagesOnTheEngine, APagesTimerOf400MsCallsTheBridgeWithin60HeadlessFrames) {
    SHELL_REQUIRE_GL();
    ASSERT_TRUE(makeGame());
    view->startAnimation();
    const std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr);
    KXWebViewController::webViewLoadURLStr(packageURL("timer/timer.html"));
    ASSERT_TRUE(waitFor([&] { return page->committedURL() == packageURL("timer/timer.html"); }));

    // The game's frames, on the virtual clock as a headless run has them, until the page's call
    // comes: headless, the game's time runs no faster than the page's, on any machine.
    const uint64_t first = view->framesStarted();
    ASSERT_TRUE(
        testing_support::loopUntil([] { return !KXSharedInstance::sharedIns().pageParam("timer").is_null(); }));
    EXPECT_LE(view->framesStarted() - first, 60u);
    EXPECT_TRUE(pageAnswers(*page, "window.answers.length", "1"));
    const std::optional<std::string> reply = evaluate(*page, "window.answers[0].success");
    EXPECT_EQ(reply, "true");
    view->stopAnimation();
}

TEST_F(SdkPagesOnTheEngine, AnIframeOfAnotherHostIsNotThePageAndGetsNoBridge) {
    const std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pageAnswers(*page, "window.answers.length", "1"));
    const std::unique_ptr<fixtures::LoopbackServer> server = serving("/frame.html", kUntrustedFrame);
    ASSERT_NE(server, nullptr);
    const std::string frame = server->url("/frame.html");

    evaluate(*page, "window.frameSaid = []; window.addEventListener('message', function (e) {"
                    "  window.frameSaid.push(e.data); });"
                    "var f = document.createElement('iframe'); f.src = " + nlohmann::json(frame).dump() +
                    "; document.body.appendChild(f); 1");
    ASSERT_TRUE(pageAnswers(*page, "window.frameSaid.length", "1"));
    EXPECT_EQ(evaluate(*page, "window.frameSaid[0]"),
              nlohmann::json(nlohmann::json::array({"no own bridge", "no handler", "no parent bridge"}).dump()).dump());

    // The page is still the login page: its address, its bars, and its bridge.
    EXPECT_EQ(KXSharedInstance::sharedIns().currURLStr(), loginURL());
    EXPECT_EQ(page->committedURL(), loginURL());
    ASSERT_NE(page->navigationBar(), nullptr) << "not configured for the frame's address";
    EXPECT_EQ(page->navigationBar()->topItem()->title, "账号");
    EXPECT_NE(page->tabBar(), nullptr);
    evaluate(*page, "window.stageBridge.exec('KXCommonService', 'getFeatureSwitch', [],"
                    "  function (reply) { window.answers.push(reply); }); 1");
    EXPECT_TRUE(pageAnswers(*page, "window.answers.length", "2"));
    for (int trip = 0; trip < 5; ++trip) evaluate(*page, "1");
    EXPECT_EQ(evaluate(*page, "window.frameSaid.length"), "1") << "the frame got no answer";
}

// A page's end. Before it, the page goes to a page of another host (and for a bridge call back
// to the package), so that two of the engine's processes have drawn into the page's view; the
// page shown last keeps drawing frames while it is closed. A replacement lets the page go at
// once, while the engine may still owe it an answer; a dismissal lets it go after its slide,
// which headless waits for the engine's answers (the clock stands still meanwhile). A script
// without end (a loop the page's timer starts, or the owner's own script) keeps the page's web
// process busy until the engine ends it.
enum class Moment {
    whileItLoads,
    rightAfterItsFirstFrame,
    whileABridgeAnswerIsUnderWay,
    whileItsScriptLoops,
    whileTheOwnersScriptLoops
};
enum class Closing { dismissal, replacement };

struct ClosingCase {
    const char* name;
    Moment moment;
    Closing closing;
};

class APageClosed : public SdkPagesOnTheEngine, public testing::WithParamInterface<ClosingCase> {
  protected:
    // The engine's web processes, as this process's children are named.
    static constexpr const char* kWebProcess = "WPEWebProcess";
    // How many frames the page's view has been given.
    static uint64_t framesOf(KXWebViewController& page) {
        auto* bitmap = dynamic_cast<platform::ui::BitmapView*>(page.webView()->view().get());
        return bitmap != nullptr ? bitmap->generation() : 0;
    }
    // The page shown closed as the overlay window does it; the page that replaced it, if any.
    std::shared_ptr<KXWebViewController> close(Closing closing) {
        KXWindow& window = KXWindow::sharedIns();
        if (closing == Closing::replacement)
            return KXWebViewController::showWebViewControllerWithStartPage(loginURL());
        window.dismissKXWindow();
        EXPECT_TRUE(windowReaches(KXWindow::kStatusDismissed));
        return nullptr;
    }
};

TEST_P(APageClosed, CrashesNothingIsLetGoByTheEngineAndTheNextPageIsServed) {
    using platform::web::WpeEngine;
    const ClosingCase& c = GetParam();
    fixtures::LoopbackServer server;
    server.server().Get("/turning.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(turningRemotePage(""), "text/html; charset=utf-8");
    });
    server.server().Get("/loading.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(turningRemotePage(kSlowPicture), "text/html; charset=utf-8");
    });
    // The picture, and the answer the busy page's script waits for, come once the server stops.
    server.server().Get("/slow.png", [&server](const httplib::Request&, httplib::Response& response) {
        server.pause(std::chrono::minutes(5));
        response.set_content("", "image/png");
    });
    server.server().Get("/hold", [&server](const httplib::Request&, httplib::Response& response) {
        server.pause(std::chrono::minutes(5));
        response.set_header("Access-Control-Allow-Origin", "*");
        response.set_content("", "text/plain");
    });
    ASSERT_TRUE(server.start());
    std::shared_ptr<KXWebViewController> page = openLoginPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([] { return WpeEngine::views() == 1; })) << "the views of earlier pages are let go";

    const std::string remote =
        server.url(c.moment == Moment::whileItLoads ? "/loading.html" : "/turning.html");
    pid_t looping = 0;
    const uint64_t framesBefore = framesOf(*page);
    KXWebViewController::webViewLoadURLStr(remote);
    switch (c.moment) {
        case Moment::whileItLoads:
            // Frames of the turning box come while its picture is still awaited.
            ASSERT_TRUE(waitFor([&] {
                return page->webView()->currentURL() == remote && framesOf(*page) >= framesBefore + 2;
            }));
            ASSERT_TRUE(page->webView()->isLoading());
            break;
        case Moment::rightAfterItsFirstFrame: {
            ASSERT_TRUE(waitFor([&] { return page->committedURL() == remote; }));
            const uint64_t loaded = framesOf(*page);
            ASSERT_TRUE(waitFor([&] { return framesOf(*page) > loaded; }));
            break;
        }
        case Moment::whileABridgeAnswerIsUnderWay: {
            ASSERT_TRUE(waitFor([&] { return page->committedURL() == remote; }));
            const std::string turning = packageURL("turning/turning.html");
            KXWebViewController::webViewLoadURLStr(turning);
            ASSERT_TRUE(waitFor([&] { return page->committedURL() == turning; }));
            // Drawn, so that its load no longer holds the clock while its script waits.
            ASSERT_TRUE(engineWorkEnds());
            evaluate(*page, "setTimeout(function () { askAndWait(" +
                                nlohmann::json(server.url("/hold")).dump() + "); }, 0); 1");
            // The native action has run and sent its answer, which waits in the engine while the
            // page's script waits for the server.
            ASSERT_TRUE(waitFor([] { return !KXSharedInstance::sharedIns().pageParam("asked").is_null(); }));
            break;
        }
        case Moment::whileItsScriptLoops:
        case Moment::whileTheOwnersScriptLoops: {
            ASSERT_TRUE(waitFor([&] { return page->committedURL() == remote; }));
            const auto before = fixtures::childProcessorTimes(kWebProcess);
            if (c.moment == Moment::whileItsScriptLoops) {
                evaluate(*page, "setTimeout(function () { for (;;) {} }, 0); 1");
            } else {
                page->webView()->evaluateJavaScript("for (;;) {} 1", {});
            }
            // The page's process has used two seconds of the processor since: it runs the loop.
            const std::optional<pid_t> process =
                fixtures::waitForChildThatWorked(kWebProcess, before, std::chrono::seconds(2));
            ASSERT_TRUE(process.has_value()) << "no process of the engine's runs the page's loop";
            looping = *process;
            break;
        }
    }

    const std::weak_ptr<KXWebViewController> closed = page;
    page.reset();
    const std::shared_ptr<KXWebViewController> next = close(c.closing);
    server.stop();
    EXPECT_TRUE(closed.expired()) << "the overlay window keeps the closed page";
    // Once the engine owes the closed page nothing more, it lets its view go (and ends a
    // process that runs on), and pumps no more once no view is left.
    EXPECT_TRUE(waitFor([&] { return WpeEngine::views() == (next ? 1 : 0); }))
        << WpeEngine::views() << " views";
    if (!next) {
        EXPECT_FALSE(WpeEngine::pumping());
    }
    if (looping != 0) {
        EXPECT_TRUE(waitFor([&] { return !fixtures::processExists(looping); }));
    }

    // The next page loads and gets its native call answered.
    const std::shared_ptr<KXWebViewController> shown = next ? next : openLoginPage();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(waitFor([&] { return shown->committedURL() == loginURL(); }));
    EXPECT_TRUE(pageAnswers(*shown, "window.answers.length", "1"));
}

INSTANTIATE_TEST_SUITE_P(
    Moments, APageClosed,
    testing::Values(ClosingCase{"WhileItLoadsByReplacement", Moment::whileItLoads, Closing::replacement},
                    ClosingCase{"RightAfterItsFirstFrameByReplacement", Moment::rightAfterItsFirstFrame,
                                Closing::replacement},
                    ClosingCase{"WhileABridgeAnswerIsUnderWayByDismissal",
                                Moment::whileABridgeAnswerIsUnderWay, Closing::dismissal},
                    ClosingCase{"WhileABridgeAnswerIsUnderWayByReplacement",
                                Moment::whileABridgeAnswerIsUnderWay, Closing::replacement},
                    ClosingCase{"WhileItsScriptLoopsByDismissal", Moment::whileItsScriptLoops,
                                Closing::dismissal},
                    ClosingCase{"WhileTheOwnersScriptLoopsByReplacement", Moment::whileTheOwnersScriptLoops,
                                Closing::replacement}),
    [](const testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

}  // namespace
