// The bridge: host patterns, its settings file, the command queue with its gate and errors,
// answers to pages, and the start page.
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/web/BridgeViewController.h"
#include "platform/web/BridgeWhitelist.h"
#include "tests/fixtures/ScriptedWebView.h"
#include "tests/platform/foundation/HostileFiles.h"
#include "tests/platform/foundation/TempDir.h"

using platform::web::BridgeCommand;
using platform::web::BridgePlugin;
using platform::web::BridgePluginClasses;
using platform::web::BridgeSettings;
using platform::web::BridgeViewController;
using platform::web::BridgeWhitelist;
using testing_support::ScriptedWebView;

namespace {

TEST(BridgeWhitelistTest, PatternsMatchExactHostsAndSubdomainsOnALabelBoundary) {
    const BridgeWhitelist list({"Pages.Example.com", "*.trusted.org", "*", "*.", "a*.b.com", ""});
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://pages.example.com/a.html", true},
        {"https://PAGES.example.com:8443/x?y#z", true},
        {"https://user:pw@pages.example.com/", true},
        {"https://example.com/", false},
        {"https://evilpages.example.com/", false},
        {"https://pages.example.com.evil.net/", false},
        {"https://shop.trusted.org/", true},
        {"https://a.b.trusted.org/", true},
        {"https://trusted.org/", false},
        {"https://nottrusted.org/", false},
        {"https://anything.net/", false},  // "*" is not a pattern
        {"https://a1.b.com/", false},      // nor a wildcard inside a label
        {"ftp://pages.example.com/", true},
        {"file:///pages.example.com/", false},
        {"javascript:alert(1)", false},
        {"https:///nohost", false},
    };
    for (const Case& c : cases) EXPECT_EQ(list.allowsURL(c.url), c.allowed) << c.url;
    EXPECT_EQ(list.patterns().size(), 2u);
}

// Service names are stored lower-case and looked up case-insensitively, while class names keep
// their case; an unknown service gives an empty string.
TEST(BridgeSettingsTest, ReadsPluginsInLowerCaseAndHosts) {
    const BridgeSettings settings = BridgeSettings::parse(
        R"({"Plugins": {"KXCommonService": "KXCommonService", "app": "KXAppService"},
            "ExternalHosts": ["*.example.com"]})",
        "test");
    EXPECT_EQ(settings.pluginClassOfService("kxcommonservice"), "KXCommonService");
    EXPECT_EQ(settings.pluginClassOfService("KXCOMMONSERVICE"), "KXCommonService");
    EXPECT_EQ(settings.pluginClassOfService("APP"), "KXAppService");
    EXPECT_EQ(settings.pluginClassOfService("none"), "");
    EXPECT_EQ(settings.externalHosts, std::vector<std::string>{"*.example.com"});
}

TEST(BridgeSettingsTest, AFileThatDoesNotReadGivesNothingAndSaysWhy) {
    platform::ConsoleCapture console;
    // Not JSON at all, a top level that is not an object, Plugins that is not an object of
    // strings, ExternalHosts that is not a list of strings: each of these gives empty settings.
    for (const char* text : {"{", "[]", R"({"Plugins": []})", R"({"Plugins": {"a": 1}})",
                             R"({"ExternalHosts": "x"})", R"({"ExternalHosts": [1]})"}) {
        const BridgeSettings settings = BridgeSettings::parse(text, "bridge-settings.json");
        EXPECT_TRUE(settings.plugins.empty()) << text;
        EXPECT_TRUE(settings.externalHosts.empty()) << text;
    }
    EXPECT_TRUE(console.contains("bridge settings bridge-settings.json: not JSON"));
    console.clear();
    EXPECT_TRUE(BridgeSettings::load("/nonexistent/bridge-settings.json").plugins.empty());
    EXPECT_TRUE(console.lines().empty()) << "a bundle without the file has no plugins, and that is all";

    // A FIFO or a device in the file's place is refused at once, with one line naming it.
    testing_support::TempDir bundle;
    const std::filesystem::path fifo = bundle / "bridge-settings.json";
    ASSERT_TRUE(testing_support::makeFifo(fifo));
    // The symlink is followed, so /dev/zero in the file's place must be refused just like the
    // FIFO.
    std::filesystem::create_symlink("/dev/zero", bundle / "zero.json");
    for (const std::filesystem::path& file : {fifo, bundle / "zero.json"}) {
        console.clear();
        BridgeSettings settings;
        // Opening a FIFO that has no writer, or reading /dev/zero, can go on without end, so the
        // load has to come back while the test watches it.
        ASSERT_TRUE(testing_support::endsUnblocked(bundle.path(),
                                                [&] { settings = BridgeSettings::load(file); }));
        EXPECT_TRUE(settings.plugins.empty());
        EXPECT_EQ(console.lines(),
                  std::vector<std::string>{"bridge settings " + file.string() + ": not a regular file"});
    }
}

// A plugin that records its commands and answers "echo" with its arguments.
struct RecordingPlugin : BridgePlugin {
    // Shared by every instance and cleared in SetUp, so each test sees only its own commands.
    static inline std::vector<BridgeCommand> seen;
    // Counts constructions, to check that one plugin is made per class.
    static inline int made = 0;
    RecordingPlugin() { ++made; }
    // Records the command before acting on it. echo answers through the command delegate with the
    // same arguments and success true. nested turns the main run loop once from inside execute.
    // quiet succeeds without an answer. Any other action returns false, which the controller
    // reports as a method that is not defined.
    bool execute(const std::string& action, const BridgeCommand& command) override {
        seen.push_back(command);
        if (action == "echo") {
            commandDelegate()->sendPluginResult(command.callbackId, command.arguments, true);
            return true;
        }
        if (action == "nested") {
            // A plugin that waits on the run loop while later commands are queued.
            platform::RunLoop::main().runOnce();
            return true;
        }
        return action == "quiet";
    }
};

class BridgeControllerTest : public ::testing::Test {
  protected:
    // Drops run-loop work left by earlier tests, has controllers make scripted fake web views, and
    // registers the plugin class under the name the settings map rec to.
    void SetUp() override {
        platform::RunLoop::main().discardAll();
        BridgeViewController::setWebViewMaker(&ScriptedWebView::make);
        BridgePluginClasses::add("RecordingService", [] { return std::make_unique<RecordingPlugin>(); });
        RecordingPlugin::seen.clear();
        RecordingPlugin::made = 0;
    }
    // Clears the shared whitelist, because each controller that is made publishes its own.
    void TearDown() override {
        platform::RunLoop::main().discardAll();
        BridgeViewController::setWebViewMaker({});
        BridgeWhitelist::setShared(nullptr);
    }

    // rec names the registered class; ghost names a class that is never registered, for the
    // plugin-not-found error.
    static BridgeSettings settings() {
        return BridgeSettings::parse(
            R"({"Plugins": {"rec": "RecordingService", "ghost": "NoSuchClass"}, "ExternalHosts": ["*.example.com"]})",
            "test");
    }
    // Asking for the view makes the web view, which ScriptedWebView::last then returns; settle
    // runs the queued load.
    std::shared_ptr<BridgeViewController> show(const std::string& startPage) {
        auto controller = std::make_shared<BridgeViewController>(settings());
        controller->setStartPage(startPage);
        controller->view();
        page = ScriptedWebView::last();
        settle();
        return controller;
    }
    // Runs run-loop turns until one finds nothing to do, at most 20, so work that keeps requeuing
    // itself cannot hang the test.
    void settle() {
        for (int i = 0; i < 20 && platform::RunLoop::main().runOnce();) ++i;
    }
    // Joins the parts without escaping them, so a caller can put JSON escapes in them; args goes
    // in as raw JSON and is null by default.
    static std::string message(const std::string& id, const std::string& service, const std::string& action,
                               const std::string& args = "null") {
        return R"({"callbackId":")" + id + R"(","service":")" + service + R"(","action":")" + action +
               R"(","arguments":)" + args + "}";
    }

    platform::VirtualClock clock;
    platform::ClockOverride clockOverride{clock};
    platform::ConsoleCapture console;
    ScriptedWebView* page = nullptr;
};

TEST_F(BridgeControllerTest, ThePageGetsTheBridgeScriptAndItsStartPage) {
    auto controller = show("https://pages.example.com/index.html");
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->config().bridgeScript.find("messageHandlers"), std::string::npos);
    EXPECT_EQ(page->config().bridgeMessageName, "stageBridge");
    ASSERT_EQ(page->loads().size(), 1u);
    EXPECT_EQ(page->loads()[0].url, "https://pages.example.com/index.html");
    EXPECT_EQ(page->loads()[0].timeoutSeconds, 20);
    EXPECT_EQ(controller->committedURL(), "https://pages.example.com/index.html");
    EXPECT_EQ(page->view()->superview(), controller->view().get());
}

TEST_F(BridgeControllerTest, AStartPageWithoutURLShowsTheErrorPageEscaped) {
    auto controller = show("");
    ASSERT_EQ(page->loads().size(), 1u);
    EXPECT_EQ(page->loads()[0].html, "<html><body> ERROR: Start Page at &#39;&#39; was not found. </body></html>");
    // The URL's angle brackets and quotes are escaped, so markup in a start page path is shown as
    // text.
    EXPECT_EQ(BridgeViewController::startPageErrorHTML("<script>x</script>"),
              "<html><body> ERROR: Start Page at &#39;&lt;script&gt;x&lt;/script&gt;&#39; was not found. </body></html>");
}

TEST_F(BridgeControllerTest, AnAllowedPageGetsItsAnswerJsonEncoded) {
    auto controller = show("https://pages.example.com/index.html");
    page->postBridgeMessage(message("rec1\\\"');alert(1)//", "REC", "echo", R"([{"t":"</script>\u2028"}])"));
    settle();
    ASSERT_EQ(RecordingPlugin::seen.size(), 1u);
    EXPECT_EQ(RecordingPlugin::seen[0].className, "RecordingService");
    EXPECT_EQ(RecordingPlugin::seen[0].methodName, "echo");
    ASSERT_EQ(page->scripts().size(), 1u);
    EXPECT_EQ(page->scripts()[0],
              R"(window.stageBridge.onResult("rec1\"');alert(1)//",true,[{"t":"</script>\u2028"}]);)");
}

// Each case makes a fresh controller and page. The gate judges the URL the page shows when the
// command arrives, not the start page, so a later move off the allowed host shuts it. A refused
// command is dropped without a console line.
TEST_F(BridgeControllerTest, TheGateFollowsThePageReallyShown) {
    struct Case {
        const char* name;
        std::function<void(ScriptedWebView&)> before;
        bool answered;
    } cases[] = {
        {"whitelisted page", [](ScriptedWebView&) {}, true},
        {"hash change on the same host", [](ScriptedWebView& p) { p.changeURL("https://pages.example.com/i#x"); }, true},
        {"pushState to a foreign host", [](ScriptedWebView& p) { p.changeURL("https://evil.net/"); }, false},
        {"other scheme", [](ScriptedWebView& p) { p.changeURL("data:text/html,hi"); }, false},
    };
    for (const Case& c : cases) {
        RecordingPlugin::seen.clear();
        console.clear();
        auto controller = show("https://pages.example.com/index.html");
        c.before(*page);
        settle();
        page->postBridgeMessage(message("rec1", "rec", "echo"));
        settle();
        EXPECT_EQ(page->scripts().size(), c.answered ? 1u : 0u) << c.name;
        EXPECT_EQ(RecordingPlugin::seen.size(), c.answered ? 1u : 0u) << c.name;
        if (!c.answered) {
            EXPECT_TRUE(console.lines().empty()) << c.name;
        }
    }
}

TEST_F(BridgeControllerTest, CommandsWaitForALoadUnderWayAndAreJudgedByItsCommittedPage) {
    auto controller = show("https://pages.example.com/index.html");
    // From here on, loads stay started until finishLoad, so a command can arrive in the middle of
    // one.
    page->setFinishLoads(false);
    page->loadURL("https://evil.net/", 20);
    settle();  // started, not finished
    page->postBridgeMessage(message("rec1", "rec", "echo"));
    settle();
    EXPECT_TRUE(RecordingPlugin::seen.empty());
    page->finishLoad();
    settle();
    // The held command was judged by the committed evil.net page and was dropped.
    EXPECT_TRUE(RecordingPlugin::seen.empty());
    EXPECT_TRUE(page->scripts().empty());

    // And the other way round: a refused page's load to an allowed one.
    page->loadURL("https://pages.example.com/next.html", 20);
    settle();
    // rec2 is posted before the allowed page commits and runs once it does.
    page->postBridgeMessage(message("rec2", "rec", "echo"));
    page->finishLoad();
    settle();
    ASSERT_EQ(RecordingPlugin::seen.size(), 1u);
    EXPECT_EQ(RecordingPlugin::seen[0].callbackId, "rec2");
}

TEST_F(BridgeControllerTest, ExecutionErrorsAreReportedOnTheConsole) {
    auto controller = show("https://pages.example.com/index.html");
    // An unknown service and an empty action share one message. ghost maps to a class that was
    // never registered, and missing reaches the plugin, which returns false. The last three
    // messages are refused while parsing, before any plugin is looked up.
    struct Case {
        std::string message;
        const char* console;
    } cases[] = {
        {message("x1", "unknown", "echo"), "ERROR: Classname and/or methodName not found for command."},
        {message("x2", "rec", ""), "ERROR: Classname and/or methodName not found for command."},
        {message("x3", "ghost", "echo"), "ERROR: Plugin 'NoSuchClass' not found"},
        {message("x4", "rec", "missing"), "ERROR: Method 'missing:' not defined in Plugin 'RecordingService'"},
        {"not json", "bridge: message refused: not a JSON object"},
        {R"({"callbackId":1,"service":"rec","action":"echo"})", "bridge: message refused: callbackId, service"},
        {message("x5", "rec", "echo", R"({"a":1})"), "bridge: message refused: arguments must be a list"},
    };
    for (const Case& c : cases) {
        console.clear();
        page->postBridgeMessage(c.message);
        settle();
        EXPECT_TRUE(console.contains(c.console)) << c.message;
    }
    EXPECT_TRUE(page->scripts().empty());
}

TEST_F(BridgeControllerTest, CommandsRunOneAtATimeInOrderWithOnePluginPerClass) {
    auto controller = show("https://pages.example.com/index.html");
    // nested turns the run loop inside execute while b and c wait in the queue; the commands are
    // still seen in the order they were posted.
    page->postBridgeMessage(message("a", "rec", "nested"));
    page->postBridgeMessage(message("b", "rec", "quiet"));
    // A JSON string whose content is the message object is accepted as well; with no arguments
    // field, the command's arguments are null.
    page->postBridgeMessage(R"("{\"callbackId\":\"c\",\"service\":\"rec\",\"action\":\"quiet\"}")");
    settle();
    ASSERT_EQ(RecordingPlugin::seen.size(), 3u);
    EXPECT_EQ(RecordingPlugin::seen[0].callbackId, "a");
    EXPECT_EQ(RecordingPlugin::seen[1].callbackId, "b");
    EXPECT_EQ(RecordingPlugin::seen[2].callbackId, "c");
    EXPECT_TRUE(RecordingPlugin::seen[2].arguments.is_null());
    // Three commands but one construction: the plugin for a class is made once and kept. It is
    // wired to the page's web view, to the controller and to the controller as its command
    // delegate.
    EXPECT_EQ(RecordingPlugin::made, 1);
    BridgePlugin* plugin = controller->pluginInstance("RecordingService");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->webView(), page);
    EXPECT_EQ(plugin->viewController().get(), controller.get());
    EXPECT_EQ(plugin->commandDelegate(), controller.get());
}

TEST_F(BridgeControllerTest, TheControllerMadeLastPublishesItsWhitelist) {
    auto first = show("https://pages.example.com/");
    // Constructing a controller is enough to publish its whitelist. The host list given here
    // replaces the settings' *.example.com, so the first controller's pages are no longer allowed.
    auto second = std::make_shared<BridgeViewController>(settings(), std::vector<std::string>{"only.example.org"});
    ASSERT_NE(BridgeWhitelist::shared(), nullptr);
    EXPECT_TRUE(BridgeWhitelist::shared()->allowsURL("https://only.example.org/"));
    EXPECT_FALSE(BridgeWhitelist::shared()->allowsURL("https://pages.example.com/"));
}

}  // namespace
