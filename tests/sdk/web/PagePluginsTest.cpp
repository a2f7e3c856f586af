// The page plugins with a recording page: the reply envelope, the action tables of the general
// plugins, the addresses a page may load or open, the text-message composer, and page calls of
// SDK services through the proxy answered out of order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/UrlOpener.h"
#include "platform/web/BridgePlugin.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/web/DEDedServerService.h"
#include "sdk/web/KXBaseService.h"
#include "sdk/web/KXPageHooks.h"
#include "sdk/web/KXPagePlugins.h"
#include "tests/sdk/server/SdkServerTest.h"
#include "tests/sdk/web/PluginTestSupport.h"
#include "tests/platform/foundation/Waits.h"

namespace {

using fixtures::SdkReply;
using nlohmann::json;
using sdktest::PluginPage;

// Fixture for the page plugin tests; the `server`, `console`, `bundle`, `home`, `useSettings` and
// `pumpUntil` used below come from SdkServerTest, and every address a plugin hands to UrlOpener is
// caught in `opened` instead of being opened.
class PagePluginsTest : public sdktest::SdkServerTest {
  protected:
    // Plugins are registered before any test makes one by class name.
    void SetUp() override {
        SdkServerTest::SetUp();
        registerPagePlugins();
        // The handler answers true, so the plugin sees every address as opened, and the address is
        // recorded in order.
        platform::ui::UrlOpener::setHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The handler captures `this`, so it and the page hooks a test installed are cleared before
    // the fixture goes away.
    void TearDown() override {
        platform::ui::UrlOpener::setHandler({});
        KXPageHooks::install({});
        SdkServerTest::TearDown();
    }
    // Each call gives an independent page with its own delegate, web view and controller, so
    // answers and loads of one page never show on another.
    static PluginPage page(const char* className) {
        return PluginPage(platform::web::BridgePluginClasses::make(className));
    }

    // Addresses given to UrlOpener, in the order they came; tests that run several cases clear it
    // between them.
    std::vector<std::string> opened;
};

// h5JSONResultWithResponse drops empty text and nulls from the data at every depth, arrays
// included, and leaves out `data` when nothing is left and `msg` when it is empty; for example
// {"a":"","b":null,"c":1} becomes {"c":1}, while false and 0 stay.
TEST(ReplyEnvelope, DataLosesEmptyValuesAndIsLeftOutWhenNothingRemains) {
    // One input response and the envelope expected from it; `what` names the case in failure
    // messages.
    struct Case {
        const char* what;
        KXResponseModel result;
        json envelope;
    };
    // The response fields go in the order success, code, msg, data, matching the envelope keys.
    const Case cases[] = {
        {"empty text and null dropped", {true, 1, "操作成功", {{"a", ""}, {"b", nullptr}, {"c", 1}}},
         {{"success", true}, {"code", 1}, {"msg", "操作成功"}, {"data", {{"c", 1}}}}},
        {"only empty values", {true, 1, "ok", {{"a", ""}, {"b", nullptr}}}, {{"success", true}, {"code", 1}, {"msg", "ok"}}},
        {"nested", {true, 1, "", {{"list", {"", "x", nullptr}}, {"inner", {{"k", ""}, {"n", 0}}}}},
         {{"success", true}, {"code", 1}, {"data", {{"list", {"x"}}, {"inner", {{"n", 0}}}}}}},
        {"failure without message or data", {false, 13, "", nullptr}, {{"success", false}, {"code", 13}}},
        {"text data", {true, 1, "", "value"}, {{"success", true}, {"code", 1}, {"data", "value"}}},
        {"false and zero stay", {true, 1, "", {{"f", false}, {"z", 0}}},
         {{"success", true}, {"code", 1}, {"data", {{"f", false}, {"z", 0}}}}},
    };
    // The case name is printed with any mismatch, so a failing row can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(KXBaseService::h5JSONResultWithResponse(c.result), c.envelope) << c.what;
}

// Page parameters live in the KXSharedInstance singleton rather than in a plugin, so a value set
// through one page is read through another.
TEST_F(PagePluginsTest, PageParametersAreSharedAcrossPages) {
    PluginPage a = page("KXCommonService");
    PluginPage b = page("KXCommonService");
    const json succeeded = {{"success", true}, {"code", 1}, {"msg", "操作成功"}};
    // setPageParams answers the bare success envelope, which has no data.
    EXPECT_EQ(a.answer("setPageParams", {{"key", "order"}, {"value", {{"id", 7}}}}), succeeded);
    EXPECT_EQ(b.answer("getPageParams", {{"key", "order"}})["data"], (json{{"id", 7}}));
    // An unknown key still succeeds; its null value leaves `data` out, so the answer equals the
    // bare success envelope.
    EXPECT_EQ(b.answer("getPageParams", {{"key", "never"}}), succeeded);
    // A key without a value is removed; a key that is not text changes nothing.
    a.answer("setPageParams", {{"key", "order"}});
    // After the removal the key reads as null, so the answer has no data.
    EXPECT_FALSE(b.answer("getPageParams", {{"key", "order"}}).contains("data"));
    a.answer("setPageParams", {{"key", "x"}, {"value", "1"}});
    a.answer("setPageParams", {{"key", 5}, {"value", "2"}});
    // Only "x" is left: "order" was removed and the numeric key 5 was ignored.
    EXPECT_EQ(KXSharedInstance::sharedIns().pageParams(), (json{{"x", "1"}}));
    EXPECT_EQ(a.answer("clearPageParams"), succeeded);
    // clearPageParams empties the shared store itself, not only what this page set.
    EXPECT_TRUE(KXSharedInstance::sharedIns().pageParams().empty());
}

// With no user, getCurrUser carries only the SDK's game name and debug flag; with a user it adds
// the session and account fields, and the password only when it was generated.
TEST_F(PagePluginsTest, CurrentUserShowsTheGeneratedPasswordOnlyToItsOwner) {
    PluginPage common = page("KXCommonService");
    VIDuvuVez::defaultSDK().setGameName("G");
    VIDuvuVez::defaultSDK().setIsDebug(true);
    EXPECT_EQ(common.answer("getCurrUser")["data"], (json{{"gameName", "G"}, {"isDebug", true}}));

    // The constructor's first argument shows as `account` and the second as `randomPassword`
    // below.
    KXUserModel generated("3001", "gen-pw");
    generated.kxid = "3001";
    generated.isRandomPassword = true;
    KXSharedInstance::sharedIns().setUserModel(generated);
    KXSharedInstance::sharedIns().setSid("S1");
    // The user's empty fields, such as nickname, are absent because the envelope drops empty text.
    EXPECT_EQ(common.answer("getCurrUser")["data"], (json{{"sid", "S1"},
                                                          {"account", "3001"},
                                                          {"kxid", "3001"},
                                                          {"isRandomPassword", true},
                                                          {"randomPassword", "gen-pw"},
                                                          {"gameName", "G"},
                                                          {"isDebug", true}}));
    // A user with a chosen password: `isRandomPassword` is left false, so "mine" must never reach
    // the page.
    KXUserModel chosen("alice", "mine");
    chosen.nickname = "Alice";
    KXSharedInstance::sharedIns().setUserModel(chosen);
    const json data = common.answer("getCurrUser")["data"];
    EXPECT_FALSE(data.contains("randomPassword"));
    // false survives the envelope's pruning, so the flag is present rather than dropped.
    EXPECT_EQ(data["isRandomPassword"], false);
    EXPECT_EQ(data["nickname"], "Alice");
}

// With log level 2 every answer is written to the console, and the test checks that the logged
// answers keep out the session id and passwords.
TEST_F(PagePluginsTest, AnswersAreLoggedWithoutSessionsOrPasswords) {
    VIDuvuVez::defaultSDK().setLogLevel(2);
    KXUserModel generated("3001", "gen-secret");
    generated.isRandomPassword = true;
    KXSharedInstance::sharedIns().setUserModel(generated);
    KXSharedInstance::sharedIns().setSid("SID-SECRET");
    PluginPage common = page("KXCommonService");
    // The password is asserted to have reached the page first, so its absence from the log proves
    // it was hidden rather than never sent.
    ASSERT_EQ(common.answer("getCurrUser")["data"]["randomPassword"], "gen-secret");
    EXPECT_TRUE(console.contains("Respond H5: callbackId:getCurrUser"));
    EXPECT_FALSE(console.contains("SID-SECRET"));
    EXPECT_FALSE(console.contains("gen-secret"));

    PluginPage proxy = page("DEDedServerService");
    // The numeric service makes the call fail, as the "callSdkServer fail" log shows; that failure
    // log must not show the values of the call's data.
    proxy.answer("callSdkServer", {{"service", 5}, {"data", {{"oldPassword", "old-secret"}, {"sid", "SID-SECRET"}}}});
    EXPECT_TRUE(console.contains("callSdkServer fail"));
    EXPECT_FALSE(console.contains("old-secret"));
    EXPECT_FALSE(console.contains("SID-SECRET"));
}

// Each general action answers from SDK settings set just before it; the expectations show how each
// setting maps to a field.
TEST_F(PagePluginsTest, CommonActionsAnswerFromTheSdksState) {
    PluginPage common = page("KXCommonService");
    VIDuvuVez::defaultSDK().setAllowChangeAccount(true);
    VIDuvuVez::defaultSDK().setIsHidePayHistoryEntrance(true);
    KXLoginUtil::setIsAutoLoginH5(false);
    KXSharedInstance::sharedIns().setServerInitConfig({{"clientConfig", {{"a", 1}}}});
    json nav;
    // The first hook receives the controller and configuration from setNativeUIStyle; the second
    // hook is left empty.
    KXPageHooks::install({[&](platform::ui::ViewController* vc, const json& config) {
                              EXPECT_EQ(vc, common.controller.get());
                              nav = config;
                          },
                          {}});

    // enablePayHistory is the inverse of the hide-entrance flag, and isAutoLogin follows
    // KXLoginUtil.
    EXPECT_EQ(common.answer("getFeatureSwitch")["data"],
              (json{{"enableUserChange", true}, {"enablePayHistory", false}, {"isAutoLogin", false}}));
    EXPECT_EQ(common.answer("getClientConfig")["data"], (json{{"clientConfig", {{"a", 1}}}}));
    EXPECT_EQ(common.answer("getNetworkInfo")["data"], (json{{"apnType", "wifi"}}));
    EXPECT_EQ(common.answer("getSdkInfo")["data"]["ve"], "2.0.12");
    EXPECT_TRUE(common.answer("getGameInfo")["data"].contains("channelId"));
    EXPECT_EQ(common.answer("setNativeUIStyle", {{"topBar", {{"title", "t"}}}})["success"], true);
    EXPECT_EQ(nav, (json{{"topBar", {{"title", "t"}}}}));
    // An unknown name still succeeds, with no data.
    EXPECT_FALSE(common.answer("getUrl", {{"name", "elsewhere"}}).contains("data"));
    EXPECT_EQ(common.answer("toast", {{"msg", "hello"}})["success"], true);
    // A toast whose msg is not text, or a call with no arguments, fails with code -1 and the
    // failure message.
    EXPECT_EQ(common.answer("toast", {{"msg", 5}}), (json{{"success", false}, {"code", -1}, {"msg", "操作失败"}}));
    EXPECT_EQ(common.answer("toast"), (json{{"success", false}, {"code", -1}, {"msg", "操作失败"}}));
    // An action the plugin lacks makes execute return false, which answer() turns into this
    // marker.
    EXPECT_EQ(common.answer("noSuchAction"), "no such action");
    EXPECT_EQ(common.answer("stat", {{"business", "PAY"}}), (json{{"success", true}, {"code", 1}, {"msg", "操作成功"}}));
}

// loadUrl loads web addresses and the project's own files into the page's web view; with
// openexternal it hands web addresses to UrlOpener instead; it refuses other schemes and files
// outside the project.
TEST_F(PagePluginsTest, PagesLoadOnlyWebAddressesAndTheirOwnFiles) {
    // The page sits under the bundle's kxgame/ui tree, so it counts as the project's own file;
    // secret.html at the bundle root does not.
    const std::filesystem::path projectPage = bundle.path() / "kxgame/ui/main/login/index.html";
    std::filesystem::create_directories(projectPage.parent_path());
    std::ofstream(projectPage) << "<html></html>";
    const std::filesystem::path outside = bundle.path() / "secret.html";
    std::ofstream(outside) << "x";
    // The canonical path, with links resolved, is both what the page asks for and what the web
    // view is expected to load.
    const std::string inside = "file://" + std::filesystem::canonical(projectPage).string();

    // A null `loaded` or `opened` means nothing may be loaded or handed to UrlOpener.
    struct Case {
        json arguments;
        bool ok;
        const char* loaded;
        const char* opened;
    };
    const Case cases[] = {
        {{{"url", "https://pay.example.com/a"}}, true, "https://pay.example.com/a", nullptr},
        {{{"url", "http://127.0.0.1/x"}, {"props", {{"openexternal", false}}}}, true, "http://127.0.0.1/x", nullptr},
        {{{"url", inside}}, true, inside.c_str(), nullptr},
        {{{"url", "file://" + outside.string()}}, false, nullptr, nullptr},
        {{{"url", "javascript:alert(1)"}}, false, nullptr, nullptr},
        {{{"url", "data:text/html,<b>x</b>"}}, false, nullptr, nullptr},
        {{{"url", "https://www.example.com/"}, {"props", {{"openexternal", true}}}}, true, nullptr,
         "https://www.example.com/"},
        {{{"url", inside}, {"props", {{"openexternal", true}}}}, false, nullptr, nullptr},
        {{{"url", "javascript:alert(1)"}, {"props", {{"openexternal", true}}}}, false, nullptr, nullptr},
    };
    // A fresh page per case, and a cleared `opened`, keep each case's loads and opens apart.
    for (const Case& c : cases) {
        PluginPage app = page("KXAppService");
        opened.clear();
        const json answer = app.answer("loadUrl", c.arguments);
        EXPECT_EQ(answer["success"], c.ok) << c.arguments;
        EXPECT_EQ(app.webView.loaded, c.loaded ? std::vector<std::string>{c.loaded} : std::vector<std::string>{})
            << c.arguments;
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.arguments;
    }

    // No argument dictionary: nothing opens, and the page hears success.
    PluginPage app = page("KXAppService");
    // No argument dictionary at all still succeeds, and nothing is loaded.
    EXPECT_EQ(app.answer("loadUrl")["success"], true);
    EXPECT_TRUE(app.webView.loaded.empty());
    // backHistory succeeds without calling goBack while the web view reports no history.
    EXPECT_EQ(app.answer("backHistory")["success"], true);
    EXPECT_EQ(app.webView.backs, 0);
    // Going back is the page controller's (a plain one here, which has none): the page still
    // hears success.
    app.webView.backPossible = true;
    EXPECT_EQ(app.answer("backHistory")["success"], true);
    EXPECT_EQ(app.webView.backs, 0);
}

// Without a configured outbox the device cannot send text and the page is told to write the
// message itself; with one, a composer is presented, and it writes the message to the outbox and
// dismisses itself.
TEST_F(PagePluginsTest, TextMessagesGoToTheOutboxWhenOneIsConfigured) {
    PluginPage phone = page("KXPhoneService");
    // No outbox is configured yet, so sending text is not possible.
    EXPECT_FALSE(platform::ui::MessageComposeViewController::canSendText());
    EXPECT_EQ(phone.answer("smsSendMessage", {{"dstAddr", "10086"}, {"text", "hi"}}),
              (json{{"success", false}, {"code", -1}, {"msg", "发送失败，请用手机编写短信发送"}}));

    const std::filesystem::path outbox = home.path() / "outbox.jsonl";
    // Points sms.outbox at a file under the test home.
    useSettings({{"sms", {{"outbox", outbox.string()}}}});
    EXPECT_EQ(phone.answer("smsSendMessage", {{"dstAddr", "10086"}, {"text", "验证码"}})["success"], true);
    // Right after the success answer, the composer is presented on the page's controller.
    EXPECT_NE(phone.controller->presentedViewController(), nullptr);
    // One run-loop turn is enough for the composer to write the message and dismiss itself.
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(phone.controller->presentedViewController(), nullptr);
    // The outbox holds one JSON object per line; the first line is this message.
    std::ifstream in(outbox);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(json::parse(line), (json{{"recipients", {"10086"}}, {"body", "验证码"}}));
    // The outbox file is created without group read permission.
    EXPECT_EQ(std::filesystem::status(outbox).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);
}

// Two proxy calls run at once; the slow one is held on the server until `release`, so the fast one
// must answer its own callback first, and each reply must reach only the callback that started its
// call.
TEST_F(PagePluginsTest, ServiceCallsReachTheirOwnCallbacksInWhateverOrderTheyEnd) {
    // Service calls go through the test server's /proxy path.
    KXSharedInstance::sharedIns().setProxyHost(server.url("/proxy"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The handler runs on the server's thread and waits on a copy of the shared future; the
    // kGiveUp bound stops a failed test from hanging forever.
    server.setHandler("slow.service", [released](const fixtures::SdkEnvelope&) {
        released.wait_for(testing_support::kGiveUp);
        return SdkReply::success({{"which", "slow"}});
    });
    server.setHandler("fast.service", [](const fixtures::SdkEnvelope& e) {
        return SdkReply::success({{"which", "fast"}, {"echo", e.data}});
    });

    PluginPage proxy = page("DEDedServerService");
    // `run` is used instead of `answer` because the answer arrives later; true only means the
    // action exists.
    ASSERT_TRUE(proxy.run("cb1", "callSdkServer", {{"service", "slow.service"}, {"data", {{"n", 1}}}}));
    ASSERT_TRUE(proxy.run("cb2", "callSdkServer", {{"service", "fast.service"}, {"data", {{"n", 2}}}}));
    // The run loop is pumped until the fast reply reaches cb2, while the slow handler is still
    // waiting.
    ASSERT_TRUE(pumpUntil([&] { return !proxy.delegate.to("cb2").empty(); }));
    EXPECT_TRUE(proxy.delegate.to("cb1").empty());
    // Unblocks the slow handler so cb1 can be answered.
    release.set_value();
    ASSERT_TRUE(pumpUntil([&] { return !proxy.delegate.to("cb1").empty(); }));

    ASSERT_EQ(proxy.delegate.answers.size(), 2u);
    EXPECT_EQ(proxy.delegate.answers[0].callbackId, "cb2");
    EXPECT_EQ(proxy.delegate.answers[0].message["data"], (json{{"which", "fast"}, {"echo", {{"n", 2}}}}));
    EXPECT_EQ(proxy.delegate.answers[1].callbackId, "cb1");
    EXPECT_EQ(proxy.delegate.answers[1].message["data"], (json{{"which", "slow"}}));
    // With both replies delivered, the plugin tracks no call as still running.
    EXPECT_EQ(static_cast<DEDedServerService&>(*proxy.plugin).runningCalls(), 0u);

    // A call without a service or data fails at once.
    EXPECT_EQ(proxy.answer("callSdkServer", {{"data", {{"n", 3}}}}),
              (json{{"success", false}, {"code", -1}, {"msg", "操作失败"}}));
    // Data is required as well as a service.
    EXPECT_EQ(proxy.answer("callSdkServer", {{"service", "fast.service"}})["success"], false);
    // Only the two good calls reached the server; the calls missing a service or data failed
    // without a request.
    EXPECT_EQ(server.envelopes().size(), 2u);
}

}  // namespace
