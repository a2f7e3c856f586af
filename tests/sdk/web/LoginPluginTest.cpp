// The login plugin against the fake server with a recording page: the login flows (empty
// password, the captcha rule, account types), one waiting call per kind, registration and the
// password change through the page, the remembered accounts and the game's notifications.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/web/KXLoginService.h"
#include "sdk/web/KXPagePlugins.h"
#include "tests/sdk/server/SdkServerTest.h"
#include "tests/sdk/web/PluginTestSupport.h"

namespace {

using fixtures::SdkReply;
using nlohmann::json;
using sdktest::PluginPage;

// The fixture's page member is built while the fixture is constructed, which is before SetUp runs.
// The plugin classes must therefore be registered here, or make() could not find the class name.
std::unique_ptr<platform::web::BridgePlugin> madePlugin(const char* className) {
    registerPagePlugins();
    return platform::web::BridgePluginClasses::make(className);
}

// The answer the plugin gives for rejected or missing arguments and for a call displaced by a
// newer call of the same kind.
const json kDefaultFailure = {{"success", false}, {"code", -1}, {"msg", "操作失败"}};

// Sets up the fake server with one account, alice/pw1, with kxid 1001 and nickname Alice. It also
// points the recording page at a local login page, because remembered accounts are only given to
// local pages.
class LoginPluginTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        registerPagePlugins();
        KXSharedInstance::sharedIns().setKxidHost(server.url("/kxid"));
        server.addAccount("alice", "pw1", "1001", "Alice");
        const std::filesystem::path file = bundle.path() / "kxgame/ui/main/login/index.html";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "<html></html>";
        page.webView.url = "file://" + std::filesystem::canonical(file).string();
    }
    // Runs an action and waits for its one answer.
    json call(const std::string& action, const json& arguments = nullptr) {
        // Ids run cb1, cb2, …, one per call, so answers to earlier calls are never mistaken for
        // this one.
        const std::string id = "cb" + std::to_string(++calls);
        EXPECT_TRUE(page.run(id, action, arguments));
        // Pumps the run loop until this id has an answer. On a timeout the action name is printed.
        EXPECT_TRUE(pumpUntil([&] { return !page.delegate.to(id).empty(); })) << action;
        const auto sent = page.delegate.to(id);
        // Returns the first answer, or a null json value when none arrived.
        return sent.empty() ? json() : sent.front();
    }
    // Looks up a stored account by name and native account type. Page type 0 is native type 2.
    static std::optional<KXUserModel> row(const std::string& account, int32_t type) {
        return KXUserDao::userDao()->userWithAccount(account, type);
    }

    PluginPage page{madePlugin("KXLoginService")};
    int calls = 0;
};

// Page type 0 maps to native 2, page 1 to native 1, and page 2 or anything unknown to native 0.
// Going back, native 1 maps to page 1, and native 2 and 0 both map to page 0.
TEST(AccountTypes, PageAndNativeNumbersMap) {
    EXPECT_EQ(KXLoginService::nativeAccountType(0), 2);
    EXPECT_EQ(KXLoginService::nativeAccountType(1), 1);
    EXPECT_EQ(KXLoginService::nativeAccountType(2), 0);
    EXPECT_EQ(KXLoginService::nativeAccountType(-1), 0);
    EXPECT_EQ(KXLoginService::pageAccountType(1), 1);
    EXPECT_EQ(KXLoginService::pageAccountType(2), 0);
    EXPECT_EQ(KXLoginService::pageAccountType(0), 0);
}

TEST_F(LoginPluginTest, LoginAnswersWithTheSessionAndTheStoredAccount) {
    VIDuvuVez::defaultSDK().setGameName("G");
    // Page type 0 becomes native type 2, which is why the stored row is checked as row("alice",
    // 2). Passing isAutoLogin true turns the H5 auto-login flag on.
    const json answer = call("login", {{"account", "alice"}, {"password", "pw1"}, {"accountType", 0}, {"isAutoLogin", true}});
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["data"], (json{{"account", "alice"},
                                    {"kxid", "1001"},
                                    {"nickName", "Alice"},
                                    {"password", "pw1"},
                                    {"gameName", "Test Game"},
                                    {"sid", "SID-1001-1"},
                                    {"timeout", 3600}}));
    EXPECT_TRUE(KXLoginUtil::isAutoLoginH5());
    EXPECT_TRUE(row("alice", 2));

    // Server failures reach the page as they are; the remember flag follows each call.
    const json wrong = call("login", {{"account", "alice"}, {"password", "typo"}, {"accountType", 0}});
    // The server's own code 101 and message reach the page unchanged. This call has no
    // isAutoLogin, so the flag is turned off again.
    EXPECT_EQ(wrong, (json{{"success", false}, {"code", 101}, {"msg", "密码错误"}}));
    EXPECT_FALSE(KXLoginUtil::isAutoLoginH5());
}

TEST_F(LoginPluginTest, BadLoginCallsFailWithoutContactingTheServer) {
    // The cases are an empty password, an empty account, a missing account, an empty object, null
    // arguments and page type 5, which is out of range. Each gets the default failure, and the
    // server receives nothing.
    const json cases[] = {
        {{"account", "alice"}, {"password", ""}, {"accountType", 0}},
        {{"account", ""}, {"password", "pw1"}, {"accountType", 0}},
        {{"password", "pw1"}},
        json::object(),
        nullptr,
        {{"account", "alice"}, {"password", "pw1"}, {"accountType", 5}},
    };
    for (const json& arguments : cases)
        EXPECT_EQ(call("login", arguments), kDefaultFailure) << arguments;
    EXPECT_TRUE(server.envelopes().empty());
}

TEST_F(LoginPluginTest, AnAccountThatNeedsACaptchaIsAskedForItOnce) {
    // Marking alice as needing a captcha makes the first login fail locally with code 13. The mark
    // is used up by that refusal, so the next attempt goes through without a captcha field.
    KXSharedInstance::sharedIns().addNeedCaptchaAccount("alice");
    const json login = {{"account", "alice"}, {"password", "pw1"}, {"accountType", 0}};
    EXPECT_EQ(call("login", login), (json{{"success", false}, {"code", 13}, {"msg", "请输入验证码"}}));
    EXPECT_TRUE(server.envelopes().empty());
    EXPECT_EQ(call("login", login)["success"], true);
    EXPECT_FALSE(server.envelopes("kxid.user.login")[0].data.contains("captcha"));

    // With the mark set again, a login that carries a captcha is sent on with it, as the second
    // kxid.user.login request.
    KXSharedInstance::sharedIns().addNeedCaptchaAccount("alice");
    json withCaptcha = login;
    withCaptcha["captcha"] = "7x4k";
    EXPECT_EQ(call("login", withCaptcha)["success"], true);
    EXPECT_EQ(server.envelopes("kxid.user.login")[1].data["captcha"], "7x4k");
}

TEST_F(LoginPluginTest, ASecondCallOfAKindAnswersTheFirstWithTheDefaultFailure) {
    const json login = {{"account", "alice"}, {"password", "pw1"}, {"accountType", 0}};
    // The second login of the same kind answers the first one at once with the default failure. No
    // pumping is needed before that check. The second call then completes normally.
    ASSERT_TRUE(page.run("first", "login", login));
    ASSERT_TRUE(page.run("second", "login", login));
    EXPECT_EQ(page.delegate.to("first"), std::vector<json>{kDefaultFailure});
    ASSERT_TRUE(pumpUntil([&] { return !page.delegate.to("second").empty(); }));
    EXPECT_EQ(page.delegate.to("second")[0]["success"], true);
    // Nothing else arrives for either call.
    EXPECT_FALSE(pumpUntil([&] { return page.delegate.answers.size() > 2; }));
    EXPECT_EQ(page.delegate.answers.size(), 2u);
}

TEST_F(LoginPluginTest, GameAccountsLogInThroughTheGame) {
    // Page type 1, native 1, is a game account. The plugin refuses it with the default failure and
    // never contacts the kxid server.
    EXPECT_EQ(call("login", {{"account", "gamer"}, {"password", "gpw"}, {"accountType", 1}}), kDefaultFailure);
    EXPECT_TRUE(server.envelopes().empty());
}

TEST_F(LoginPluginTest, RegistrationAndPasswordChangeAnswerTheirPages) {
    // Registration without a password fails. With password and mobile the server makes account
    // 3001, and it is stored as a native type 2 row holding pw9.
    EXPECT_EQ(call("registerKxid", {{"mobile", "1"}}), kDefaultFailure);
    const json registered = call("registerKxid", {{"password", "pw9"}, {"mobile", "138"}});
    EXPECT_EQ(registered["data"],
              (json{{"account", "3001"}, {"kxid", "3001"}, {"gameName", "Test Game"}, {"sid", "SID-3001-1"}, {"timeout", 3600}}));
    EXPECT_EQ(row("3001", 2)->password, "pw9");

    // A password change without the new password fails. A good change returns a fresh sid
    // (SID-3001-2) and updates the stored row. The old pw9 is then refused by the server with code
    // 5.
    EXPECT_EQ(call("changePassword", {{"oldPassword", "pw9"}}), kDefaultFailure);
    const json changed = call("changePassword", {{"oldPassword", "pw9"}, {"password", "pw10"}});
    EXPECT_EQ(changed["data"], (json{{"sid", "SID-3001-2"}, {"timeout", 3600}}));
    EXPECT_EQ(row("3001", 2)->password, "pw10");
    const json refused = call("changePassword", {{"oldPassword", "pw9"}, {"password", "pw11"}});
    EXPECT_EQ(refused, (json{{"success", false}, {"code", 5}, {"msg", "原密码错误"}}));
}

TEST_F(LoginPluginTest, RememberedAccountsAreListedByTypeToLocalPagesOnly) {
    ASSERT_EQ(call("login", {{"account", "alice"}, {"password", "pw1"}, {"accountType", 0}})["success"], true);
    // A game account saved straight to the DAO with native type 1, which is listed for page type
    // 1.
    KXUserModel game("gamer", "gpw", 1);
    KXUserDao::userDao()->saveUser(game);

    const json platformRows = call("getLoginHistory", {{"accountType", 0}});
    ASSERT_EQ(platformRows["data"].size(), 1u);
    EXPECT_EQ(platformRows["data"][0]["account"], "alice");
    EXPECT_EQ(platformRows["data"][0]["password"], "pw1");
    EXPECT_EQ(platformRows["data"][0]["rememberPassword"], true);
    EXPECT_EQ(call("getLoginHistory", {{"accountType", 1}})["data"][0]["account"], "gamer");
    // An unknown type gets an answer without a data field.
    EXPECT_FALSE(call("getLoginHistory", {{"accountType", 5}}).contains("data"));
    // Only alice counts as a kxid account. The game account saved above is not included.
    EXPECT_EQ(call("getKXIDLoginHistoryCount")["data"], (json{{"count", 1}}));

    page.webView.url = "https://trusted.example.com/login.html";
    EXPECT_EQ(call("getLoginHistory", {{"accountType", 0}}), kDefaultFailure);
}

TEST_F(LoginPluginTest, DeletingTheCurrentAccountTurnsSilentLoginOff) {
    ASSERT_EQ(call("login", {{"account", "alice"}, {"password", "pw1"}, {"accountType", 0}})["success"], true);
    ASSERT_TRUE(KXLoginUtil::isAutoLoginSDK());
    // Another type's row of the same name is not the current account.
    EXPECT_EQ(call("deleteLoginHistory", {{"account", "alice"}, {"accountType", 1}})["success"], true);
    EXPECT_TRUE(KXLoginUtil::isAutoLoginSDK());
    EXPECT_TRUE(row("alice", 2));
    // Deleting the current account's own row removes it and turns silent login off.
    EXPECT_EQ(call("deleteLoginHistory", {{"account", "alice"}, {"accountType", 0}})["success"], true);
    EXPECT_FALSE(row("alice", 2));
    EXPECT_FALSE(KXLoginUtil::isAutoLoginSDK());
    // Type 7 is out of range and gets the default failure.
    EXPECT_EQ(call("deleteLoginHistory", {{"account", "x"}, {"accountType", 7}}), kDefaultFailure);
}

TEST_F(LoginPluginTest, TheGameHearsLoginsAndLogoutsThePageAnnounces) {
    std::vector<std::pair<std::string, KXResultPtr>> heard;
    // Records the notification name and the KXResultPtr it carries, or null when the object is not
    // a KXResultPtr.
    auto listen = [&](const char* name) {
        return platform::NotificationCenter::defaultCenter().addObserver(name, [&heard, name](const platform::Notification& n) {
            const KXResultPtr* result = n.objectAs<KXResultPtr>();
            heard.emplace_back(name, result ? *result : nullptr);
        });
    };
    platform::ObserverToken login = listen(kxg::kMsgLoginFin);
    platform::ObserverToken logout = listen(kxg::kMsgLogout);

    EXPECT_EQ(call("loginNotifyCp", {{"code", 1}, {"msg", "ok"}})["success"], true);
    // Turned on here so the logout below can be seen switching it off.
    KXLoginUtil::setIsAutoLoginSDK(true);
    EXPECT_EQ(call("logoutNotifyCp", {{"code", 1}, {"msg", "bye"}})["success"], true);
    EXPECT_FALSE(KXLoginUtil::isAutoLoginSDK());
    KXUserModel alice("alice", "pw1");
    KXUserDao::userDao()->saveUser(alice);
    // A logout that names an account makes it the last login and stamps its row with the test
    // clock's wall time in seconds.
    call("logoutNotifyCp", {{"code", 1}, {"msg", "switch"}, {"account", "alice"}});
    EXPECT_EQ(KXLoginUtil::lastLoginAccount(), "alice");
    EXPECT_EQ(row("alice", 2)->lastLoginTime, clock.wallMillis() / 1000);
    // Code 0 posts a logout whose result is a failure (heard[3]).
    call("logoutNotifyCp", {{"code", 0}, {"msg", "no"}});

    // One login and three logouts were posted, in the order they were called.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].first, kxg::kMsgLoginFin);
    EXPECT_TRUE(heard[0].second->isSuccess());
    EXPECT_EQ(heard[1].first, kxg::kMsgLogout);
    EXPECT_EQ(heard[1].second->message(), "bye");
    EXPECT_FALSE(heard[3].second->isSuccess());

    KXSharedInstance::sharedIns().setSid("S");
    // logout clears the shared sid and drops the user model.
    EXPECT_EQ(call("logout")["success"], true);
    EXPECT_EQ(KXSharedInstance::sharedIns().sid(), "");
    EXPECT_FALSE(KXSharedInstance::sharedIns().userModel());
    // An isAutoLogin of 1 is accepted. The string "yes" is refused with the default failure.
    EXPECT_EQ(call("setAutoLoginState", {{"isAutoLogin", 1}})["success"], true);
    EXPECT_TRUE(KXLoginUtil::isAutoLoginH5());
    EXPECT_EQ(call("setAutoLoginState", {{"isAutoLogin", "yes"}}), kDefaultFailure);
    EXPECT_EQ(call("getLoginConfig")["data"],
              (json{{"lastAccountType", 0}, {"allowGameLogin", false}, {"gameAccountTitle", "游戏官方帐号"}, {"isAutoLogin", true}}));
}

}  // namespace
