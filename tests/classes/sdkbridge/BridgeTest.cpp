// The game's bridge to the SDK: the binding protocol's pieces, the game-account check
// against a loopback passport service and the fake SDK server's "/ss/", the notifications
// the bridge keeps its state from, and the KXQRIOSAPI rows called from a script page.
#include <gtest/gtest.h>

#include "classes/sdkbridge/KxBindProtocol.h"
#include "classes/sdkbridge/KxIOSAPI.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXMD5Util.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "tests/fixtures/FakePassportServer.h"
#include "tests/sdk/server/SdkServerTest.h"
#ifdef STAGE_APICALLS_BUNDLE
#include "tests/classes/engine/api/ScriptCallFixture.h"
#endif

namespace {

// The same key goes into the bridge settings and to the fake server's binding check. The login
// test also checks that it never reaches the console.
constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef";

// passportUrl fills the values after "username=" and "password=" wherever each key sits in the
// template, in either order. It percent-encodes every byte outside letters, digits and "-_.~": "&"
// becomes %26, "=" %3D, "+" %2B, a space %20 and "#" %23. Non-ASCII text is encoded per UTF-8
// byte. A template without "password=" gets no password.
TEST(BindProtocol, PassportUrlEscapesEverythingOutsideTheUnreservedSet) {
    struct Case {
        const char* templateUrl;
        const char* account;
        const char* password;
        const char* url;
    };
    const Case cases[] = {
        {"http://h/p?username=&password=", "ann", "pw", "http://h/p?username=ann&password=pw"},
        {"http://h/p?username=&password=", "a&password=x", "p+q #r", "http://h/p?username=a%26password%3Dx&password=p%2Bq%20%23r"},
        {"http://h/p?username=&password=", "张三", "~a-b_c.d", "http://h/p?username=%E5%BC%A0%E4%B8%89&password=~a-b_c.d"},
        {"http://h/p?username=", "ann", "pw", "http://h/p?username=ann"},
        {"http://h/p?password=&username=", "ann", "pw", "http://h/p?password=pw&username=ann"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kxbridge::passportUrl(c.templateUrl, c.account, c.password), c.url) << c.account;
}

// A pass needs a 2xx status: 200 and 204 pass, while 302, 404 and 500 fail even with a good body.
// The first non-empty backquote-separated field must not start with "-". So "``0`x" and "ok`1"
// pass, while "``-2`x", "-abc" and an empty body fail.
TEST(BindProtocol, PassportPassesA2xxAnswerWhoseFirstFieldIsNotNegative) {
    struct Case {
        int status;
        const char* body;
        bool passes;
    };
    const Case cases[] = {
        // clang-format off
        {200, "0`ok", true},      {200, "12", true},      {200, "``0`x", true},  {200, "+1`ok", true},
        {200, "ok`1", true},      {200, " 0`ok", true},   {204, "7", true},      {200, "-1`密码错误", false},
        {200, "``-2`x", false},   {200, "-abc", false},   {200, "", false},      {500, "0`ok", false},
        {302, "0`ok", false},     {404, "<html>no</html>", false},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(kxbridge::passportPasses(c.status, c.body), c.passes) << c.status << " " << c.body;
    // failureMessage returns everything after the first backquote, later backquotes included, and
    // an empty string when there is none.
    EXPECT_EQ(kxbridge::failureMessage("-1`密码错误`x"), "密码错误`x");
    EXPECT_EQ(kxbridge::failureMessage("no quote"), "");
}

// Keys are found by searching the text, not by parsing JSON, so nesting, key order and spaces
// around a value do not matter. A missing key, a truncated value, an unterminated string or a code
// too large for int64 yields no field. The code is compared only where the expected code is
// nonzero.
TEST(BindProtocol, BindReplyIsReadByPlainSearchWithinTheText) {
    struct Case {
        const char* reply;
        int64_t code;
        std::optional<std::string> sid, msg;
    };
    const Case cases[] = {
        {R"({"state":{"code":1,"msg":"ok"},"data":{"sid":"S1"}})", 1, "S1", "ok"},
        {R"({"msg":"m","sid":"S2","code":1})", 1, "S2", "m"},
        {R"({"code": 1 ,"sid": "S3"})", 1, "S3", std::nullopt},
        {R"({"code":-5})", -5, std::nullopt, std::nullopt},
        {R"({"code":)", 0, std::nullopt, std::nullopt},
        {R"({"sid":"unterminated)", 0, std::nullopt, std::nullopt},
        {"", 0, std::nullopt, std::nullopt},
        {R"({"code":99999999999999999999999})", 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const kxbridge::BindReply parsed = kxbridge::parseBindReply(c.reply);
        if (c.code != 0) {
            EXPECT_EQ(parsed.code, c.code);
        }
        EXPECT_EQ(parsed.sid, c.sid);
        EXPECT_EQ(parsed.msg, c.msg);
    }
}

// The keys come in a fixed order with "service" first, which the dump's first 30 characters and
// the key list both check. The sign is the MD5 of cpId, then "gameUser=" and the raw user text,
// then the API key, with the quotes unescaped. The dump must still escape those quotes so that it
// parses back to the same text. The game object orders serverId, gameId, cpId and channelId, and
// channelId is a string.
TEST(BindProtocol, BindRequestIsSignedOrderedAndWellFormed) {
    const kxbridge::BindIds ids{7, 8, 9, "2", kApiKey};
    const nlohmann::ordered_json request = kxbridge::bindRequest(ids, "he said \"hi\"", 1234);
    const std::string text = request.dump();
    EXPECT_EQ(text.substr(0, 30), R"({"service":"kxid.bind.create",)");
    std::vector<std::string> keys;
    for (const auto& [key, value] : request.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"service", "sign", "game", "data", "encrypt", "id"}));
    EXPECT_EQ(request["sign"], KXMD5Util::MD5Hash(std::string("7gameUser=he said \"hi\"") + kApiKey));
    EXPECT_EQ(request["game"].dump(), R"({"serverId":9,"gameId":8,"cpId":7,"channelId":"2"})");
    EXPECT_EQ(nlohmann::json::parse(text)["data"]["gameUser"], "he said \"hi\"");
    EXPECT_EQ(request["id"], 1234);
}

// Each test has a loopback passport service holding "hero" with a password containing "&" and "=".
// A fake SDK server binds "hero" to session GS-1 and is given the same API key. The hooks record
// shown pages and payment infos in vectors, and entryFilePath maps an API name to itself.
class Bridge : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        ASSERT_TRUE(passport.start());
        useSettings({{"sdk", {{"bridge", {{"cpId", 7}, {"gameId", 8}, {"serverId", 9}, {"apiKey", kApiKey}}}}}});
        KxIOSAPI::resetForTesting();
        VIDuvuVez::defaultSDK().setCrashLogEnable(false);
        server.setBindApiKey(kApiKey);
        passport.addAccount("hero", "p&ss=1");
        server.addGameBinding("hero", "GS-1");
        VIDuvuVezHooks hooks;
        hooks.entryFilePath = [](std::string_view api) { return std::string(api); };
        hooks.showWebPage = [this](const std::string& page) { pages.push_back(page); };
        hooks.addPaymentInfo = [this](const nlohmann::json& info) {
            payments.push_back(info);
            return true;
        };
        VIDuvuVezHooks::install(hooks);
    }
    // The bridge is reset and KXMoveUserController is waited on before the hooks are removed and
    // the servers stop, so none of its pending work runs against a stopped server.
    void TearDown() override {
        KxIOSAPI::resetForTesting();
        KXMoveUserController::waitUntilDone();
        VIDuvuVezHooks::install({});
        passport.stop();
        SdkServerTest::TearDown();
    }

    // The bridge configured as initializeKX does, without starting the SDK.
    KXResultPtr verify(const std::string& account, const std::string& password) {
        // Every check hands the bridge the passport template again, so a template cleared with
        // null is back for the next verify.
        KxIOSAPI::receivePpAndConfig(ScriptString::fromUtf8(passport.templateUrl()).get());
        return KxIOSAPI::shared()->verifyGameUser(account, password);
    }
    // The same answer to both passport fetches of one check.
    void answerTwice(int status, const char* body) {
        // One check fetches the passport twice, so the scripted answer is queued once for each
        // fetch.
        passport.script(status, body);
        passport.script(status, body);
    }
    // initializeKX works on its own thread. After that thread is joined, frames are pumped until
    // getInitSDK reads 1, so each test runs with the SDK started.
    void configure() {
        KxIOSAPI::initializeKX();
        KxIOSAPI::waitForInitThread();
        ASSERT_TRUE(pumpUntil([] { return KxIOSAPI::getInitSDK() == 1; }));
    }

    fixtures::FakePassportServer passport;
    std::vector<std::string> pages;
    std::vector<nlohmann::json> payments;
};

// A passing check returns the bound session as data and keeps it as the temporary sid. It also
// keeps the account and password for scripts to read. The first passport fetch carries the
// password encoded as p%26ss%3D1.
TEST_F(Bridge, GameAccountIsCheckedAtThePassportAndBound) {
    configure();
    const KXResultPtr result = verify("hero", "p&ss=1");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_EQ(result->data(), "GS-1");
    EXPECT_EQ(result->message(), "ok");
    EXPECT_EQ(KxIOSAPI::shared()->tempSid(), "GS-1");
    EXPECT_EQ(KxIOSAPI::getUserName()->utf8(), "hero");
    EXPECT_EQ(KxIOSAPI::getPassWord()->utf8(), "p&ss=1");

    ASSERT_EQ(passport.targets().size(), 2u) << "two passport fetches";
    EXPECT_EQ(passport.targets()[0], "/passport?username=hero&password=p%26ss%3D1");
    ASSERT_EQ(server.bindRequests().size(), 1u);
    const nlohmann::json sent = nlohmann::json::parse(server.bindRequests()[0]);
    EXPECT_EQ(sent["data"]["gameUser"], "hero");
    EXPECT_EQ(sent["game"], (nlohmann::json{{"serverId", 9}, {"gameId", 8}, {"cpId", 7}, {"channelId", "2"}}));

    // The signed request is logged with its sign hidden; the URL and password never are.
    std::string printed;
    for (const std::string& line : console.lines())
        printed += line + "\n";
    EXPECT_NE(printed.find(R"("sign":"******")"), std::string::npos) << printed;
    EXPECT_EQ(printed.find(sent["sign"].get<std::string>()), std::string::npos);
    EXPECT_EQ(printed.find("p&ss=1"), std::string::npos);
    EXPECT_EQ(printed.find("passport?"), std::string::npos);
    EXPECT_EQ(printed.find(kApiKey), std::string::npos);

    // A passport service may answer a positive code with its sign, or a text first.
    for (const char* answer : {"+1`ok", "OK`hero"}) {
        // Both answers pass passportPasses, "+1`ok" through its unsigned-negative first field and
        // "OK`hero" through its text first field, so the whole check succeeds.
        answerTwice(200, answer);
        EXPECT_TRUE(verify("hero", "p&ss=1")->isSuccess()) << answer;
    }
}

// Each case records the binding count, arranges one fault and expects a failure that leaves
// tempSid empty. Passport faults stop before any binding is sent, and binding faults send exactly
// one. The message is always the passport body after its first backquote, even on a 500. That is
// why both binding cases expect "ok", not the bind reply's "no".
TEST_F(Bridge, FailedChecksAnswerFailure) {
    configure();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string password;
        std::string message;
        bool bindSent;
    };
    const Case cases[] = {
        {"wrong password", [] {}, "nope", "密码错误", false},
        {"passport error page with a good body", [&] { answerTwice(500, "0`ok"); }, "p&ss=1", "ok", false},
        {"passport refuses with a negative code", [&] { answerTwice(200, "-2`账号冻结"); }, "p&ss=1", "账号冻结", false},
        {"bind says success without a session", [&] { server.scriptBindReply(R"({"state":{"code":1,"msg":"ok"}})"); },
         "p&ss=1", "ok", true},
        {"bind refused", [&] { server.scriptBindReply(R"({"state":{"code":0,"msg":"no"},"data":{"sid":"X"}})"); },
         "p&ss=1", "ok", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t binds = server.bindRequests().size();
        c.arrange();
        const KXResultPtr result = verify("hero", c.password);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->isSuccess());
        EXPECT_EQ(result->message(), c.message);
        EXPECT_EQ(server.bindRequests().size(), binds + (c.bindSent ? 1 : 0));
        EXPECT_EQ(KxIOSAPI::shared()->tempSid(), "");
    }
    // Without a passport template nothing is fetched and the check fails.
    KxIOSAPI::receivePpAndConfig(nullptr);
    // Without a template the failure carries the same data as a binding whose connection closed.
    const KXResultPtr none = KxIOSAPI::shared()->verifyGameUser("hero", "p&ss=1");
    EXPECT_FALSE(none->isSuccess());
    EXPECT_EQ(none->data(), "chushihua sid");
}

// The binding is sent once, as every SDK request is: when its connection closes without an
// answer the check fails, and the server never sees that binding again, also when the
// connection was one kept open (after a redirect), which libcurl would otherwise use again.
TEST_F(Bridge, ABindingWhoseConnectionClosesWithoutAnAnswerIsNotSentAgain) {
    configure();
    struct Case {
        const char* name;
        bool afterRedirect;
        size_t sent;  // binding requests the server sees
    };
    // After a redirect the server counts two requests: the original and the one sent to "/ss/".
    // Neither is sent again once the connection closes.
    const Case cases[] = {
        {"fresh connection", false, 1},
        {"connection kept open after a redirect", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server.bindRequests().size();
        if (c.afterRedirect) server.scriptBindRedirect("/ss/");
        server.scriptBindCloseWithoutAnswer();
        const KXResultPtr result = verify("hero", "p&ss=1");
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->isSuccess());
        EXPECT_EQ(result->data(), "chushihua sid");
        EXPECT_EQ(server.bindRequests().size() - before, c.sent);
        EXPECT_EQ(KxIOSAPI::shared()->tempSid(), "");
    }
}

// The login type compares the SDK's sid with the session bound by the last check. A match gives 1,
// any other sid gives 0, and a failed login finish sets the state to 0.
TEST_F(Bridge, LoginStateFollowsTheSdksNotifications) {
    configure();
    EXPECT_TRUE(verify("hero", "p&ss=1")->isSuccess());
    auto post = [](const char* name, bool success) {
        platform::NotificationCenter::defaultCenter().post(name, KXResult::resultWithIsSuccess(success, ""));
    };
    KXSharedInstance::sharedIns().setSid("GS-1");
    post(kxg::kMsgLoginFin, true);
    EXPECT_EQ(KxIOSAPI::getLoginState(), 1);
    EXPECT_EQ(KxIOSAPI::getLoginType(), 1) << "the game account's bound session";
    EXPECT_EQ(KxIOSAPI::getSessionId()->utf8(), "GS-1");

    KXSharedInstance::sharedIns().setSid("PLATFORM-1");
    post(kxg::kMsgLoginFin, true);
    EXPECT_EQ(KxIOSAPI::getLoginType(), 0) << "a platform login";
    post(kxg::kMsgLoginFin, false);
    EXPECT_EQ(KxIOSAPI::getLoginState(), 0);

    // The user centre's logout observation: once, however often it is asked for.
    KXSharedInstance::sharedIns().setSid("PLATFORM-1");
    post(kxg::kMsgLoginFin, true);
    KxIOSAPI::tolvanService();
    KxIOSAPI::tolvanService();
    EXPECT_FALSE(VIDuvuVez::defaultSDK().allowChangeAccount());
    EXPECT_EQ(pages, (std::vector<std::string>{"user_center", "user_center"}));
    // A bare logout notification with a failed result leaves the state at 1. Only the SDK's own
    // logout brings it to 0.
    post(kxg::kMsgLogout, false);
    EXPECT_EQ(KxIOSAPI::getLoginState(), 1);
    VIDuvuVez::defaultSDK().logout();
    EXPECT_EQ(KxIOSAPI::getLoginState(), 0);
}

// The start fails because si.apply answers failure, so getInitSDK stays 0. Even so, the SDK
// carries the bridge's ids, log level 2, orientation 4, game-user login and the floating button at
// 10,10.
TEST_F(Bridge, InitializeConfiguresTheSdkAndAFailedStartLeavesZero) {
    EXPECT_EQ(KxIOSAPI::getInitSDK(), 0);
    server.script("si.apply", fixtures::SdkReply::failure(5, "down"));
    KxIOSAPI::initializeKX();
    KxIOSAPI::waitForInitThread();
    // The wait is on the console line printed when the init callback runs, because a failed start
    // leaves getInitSDK at 0 and gives nothing to poll.
    ASSERT_TRUE(pumpUntil([&] { return console.contains("=====> cp: onSdkInitFin ..."); }));
    EXPECT_EQ(KxIOSAPI::getInitSDK(), 0);
    const VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    EXPECT_EQ(sdk.cpId(), 7);
    EXPECT_EQ(sdk.gameId(), 8);
    EXPECT_EQ(sdk.serverId(), 9);
    EXPECT_EQ(sdk.logLevel(), 2);
    EXPECT_EQ(sdk.orientation(), 4);
    EXPECT_TRUE(sdk.allowGameUserLogin());
    EXPECT_EQ(sdk.floatButtonPosition(), (std::pair<float, float>{10, 10}));
    // The login observation starts even after a failed start.
    KXSharedInstance::sharedIns().setSid("S");
    platform::NotificationCenter::defaultCenter().post(kxg::kMsgLoginFin, KXResult::resultWithIsSuccess(true, ""));
    EXPECT_EQ(KxIOSAPI::getLoginState(), 1);
    // Writing 0 after a failed start makes the getter read 2, so what is written is not what is
    // read back.
    KxIOSAPI::setInitSDK(0);
    EXPECT_EQ(KxIOSAPI::getInitSDK(), 2);
}

#ifdef STAGE_APICALLS_BUNDLE
// BridgeScript also starts the script machine on the API-calls bundle. It resets that machine
// before the bridge's own teardown.
class BridgeScript : public Bridge {
  protected:
    void SetUp() override {
        Bridge::SetUp();
        fixtures::ScriptCalls::startMachine(STAGE_APICALLS_BUNDLE);
    }
    void TearDown() override {
        PageRunner::resetMachine();
        Bridge::TearDown();
    }
    static fixtures::ScriptResult call(const char* name, const char* desc,
                                       std::initializer_list<fixtures::ScriptArg> args = {}) {
        return fixtures::ScriptCalls::call("scriptPages/SdkCalls", name, desc, args);
    }
};

// poll answers with one space-separated line: login state, login type, a third field shown as "a",
// session, user name and password. Before any login the three last fields are empty, leaving
// trailing spaces.
TEST_F(BridgeScript, AScriptStartsLogsInPollsAndPays) {
    EXPECT_EQ(call("initState", "()I").asInt(), 0);
    EXPECT_EQ(call("poll", "()Ljava/lang/String;").text(), "0 0 a   ");
    call("passport", "(Ljava/lang/String;)V", {passport.templateUrl()});
    call("start", "()V");
    KxIOSAPI::waitForInitThread();
    ASSERT_TRUE(pumpUntil([] { return KxIOSAPI::getInitSDK() == 1; }));
    EXPECT_EQ(call("initState", "()I").asInt(), 1);

    // One login with the bridge as the game's delegate: the login page shows once, and no
    // login is recorded as abandoned ("K") by a second start.
    call("login", "()V");
    EXPECT_EQ(pages, (std::vector<std::string>{"login"}));
    EXPECT_EQ(KXSharedInstance::sharedIns().gameDelegate().get(), KxIOSAPI::shared().get());
    EXPECT_TRUE(sdktest::statStatuses("LOGIN").empty());
    call("login", "()V");
    EXPECT_EQ(pages, (std::vector<std::string>{"login", "login"})) << "again for the next call";

    // The login page's game-account login: the SDK asks the bridge, which binds the account.
    const KXResultPtr bound = KxIOSAPI::shared()->verifyGameUser("hero", "p&ss=1");
    ASSERT_TRUE(bound->isSuccess());
    KXSharedInstance::sharedIns().setSid(bound->data().get<std::string>());
    platform::NotificationCenter::defaultCenter().post(kxg::kMsgLoginFin, KXResult::resultWithIsSuccess(true, ""));
    EXPECT_EQ(call("poll", "()Ljava/lang/String;").text(), "1 1 a GS-1 hero p&ss=1");

    // Each pay call gives the payment hook one info object. Its customInfo is the order text, and
    // the role id, name and grade are the fixed values shown.
    call("pay", "(Ljava/lang/String;)V", {"order-7"});
    call("pay", "(Ljava/lang/String;)V", {nullptr});
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0], (nlohmann::json{{"allowContinuousPay", false}, {"customInfo", "order-7"},
                                           {"roleId", "iawsMi88990"}, {"roleName", "mobai"}, {"grade", "12"}}));
    EXPECT_EQ(payments[1]["customInfo"], "") << "a script null arrives as empty text";

    // reset returns the login state and type to 0 but keeps the session, user and password. A null
    // template followed by forceInit(5) then leaves the init state at 2.
    call("reset", "()V");
    EXPECT_EQ(call("poll", "()Ljava/lang/String;").text(), "0 0 a GS-1 hero p&ss=1");
    call("passport", "(Ljava/lang/String;)V", {nullptr});
    call("forceInit", "(I)V", {5});
    EXPECT_EQ(call("initState", "()I").asInt(), 2);
    EXPECT_FALSE(console.contains("not built yet"));
}
#endif

}  // namespace
