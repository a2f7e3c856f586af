// Registration, password change and session refresh against the fake server: what is stored,
// what the notifications carry, the one re-login of a password change, and the refresh timer
// on the test clock with its retries.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXChangePasswordController.h"
#include "sdk/core/KXLoginController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXRefreshSidController.h"
#include "sdk/core/KXRegisterController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/KXWebHooks.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

using fixtures::SdkReply;
using std::chrono::seconds;

// Collects what each finish notification carries, keeping nullptr when it carries no
// KXResponseModelPtr, so a missing result still counts as heard.
struct Listener {
    std::vector<KXResponseModelPtr> heard;
    void onFinish(const platform::Notification& n) {
        const KXResponseModelPtr* result = n.objectAs<KXResponseModelPtr>();
        heard.push_back(result ? *result : nullptr);
    }
};

// Points the SDK's account host at the fake server's /kxid path and starts each test with alice
// (password pw1, id 1001).
class AccountSessionTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        KXSharedInstance::sharedIns().setKxidHost(server.url("/kxid"));
        // The SDK calls this hook to show the login page; counting the calls shows when a failed
        // re-login falls back to it.
        KXWebHooks::install({[this] { ++loginPagesShown; }});
        server.addAccount("alice", "pw1", "1001", "Alice");
    }
    void TearDown() override {
        // Stopping the refresher first keeps a pending timer from firing into the next test.
        KXRefreshSidController::sharedController()->stop();
        KXWebHooks::install({});
        SdkServerTest::TearDown();
    }

    // Registers a fresh listener, runs start, and pumps until a finish arrives. It expects exactly
    // one finish and returns it, or nullptr after a timeout.
    template <class C>
    KXResponseModelPtr waitFor(const std::shared_ptr<C>& controller, const std::function<void()>& start) {
        auto listener = std::make_shared<Listener>();
        controller->addOwnNotificationObserverWithTarget(listener, &Listener::onFinish);
        start();
        EXPECT_TRUE(pumpUntil([&] { return !listener->heard.empty(); }));
        // Removed before returning, so when the same controller is started again only the new
        // listener hears the next finish.
        controller->removeNotificationObserverWithTarget(listener.get());
        EXPECT_EQ(listener->heard.size(), 1u);
        return listener->heard.empty() ? nullptr : listener->heard.front();
    }
    KXResponseModelPtr logIn(const std::string& name, const std::string& password) {
        auto login = std::make_shared<KXLoginController>();
        return waitFor(login, [&] { login->loginWithUserModel(KXUserModel(name, password)); });
    }
    KXResponseModelPtr changePassword(const std::string& oldPassword, const std::string& newPassword) {
        auto change = std::make_shared<KXChangePasswordController>();
        return waitFor(change, [&] { change->changOldPassword(oldPassword, newPassword); });
    }
    // How many envelopes the fake server has received for the service.
    size_t sent(const char* service) const { return server.envelopes(service).size(); }

    int loginPagesShown = 0;
};

TEST_F(AccountSessionTest, RegistrationStoresThePlatformAccountNamedByItsId) {
    // Cleared first, so the later check proves that registration itself turns H5 auto-login on.
    KXLoginUtil::setIsAutoLoginH5(false);
    const nlohmann::json form = {{"password", "secret9"}, {"mobile", "13800000000"}, {"code", "4711"}};
    auto controller = std::make_shared<KXRegisterController>();
    KXResponseModelPtr result = waitFor(controller, [&] { controller->registerWithUserInfo(form); });
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->isSuccess());
    EXPECT_EQ(server.envelopes("kxid.user.register")[0].data, form);
    EXPECT_EQ(result->data()["kxid"], 3001);
    EXPECT_EQ(result->data()["nickname"], "player3001");

    // The row is keyed by the server-assigned id "3001", not by the mobile number in the form.
    const std::optional<KXUserModel> row = KXUserDao::userDao()->userWithAccount("3001", 2);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->kxid, "3001");
    EXPECT_EQ(row->password, "secret9");
    EXPECT_TRUE(row->isRandomPassword);
    EXPECT_FALSE(row->isPasswordChanged);
    EXPECT_EQ(row->nickname, "player3001");
    EXPECT_EQ(KXSharedInstance::sharedIns().userModel()->account, "3001");
    EXPECT_EQ(KXSharedInstance::sharedIns().sid(), "SID-3001-1");
    // After registration, both auto-login flags are on and the last account is the new id with
    // type 2.
    EXPECT_TRUE(KXLoginUtil::isAutoLoginH5());
    EXPECT_TRUE(KXLoginUtil::isAutoLoginSDK());
    EXPECT_EQ(KXLoginUtil::lastLoginAccount(), "3001");
    EXPECT_EQ(KXLoginUtil::lastLoginAccountType(), 2);
    EXPECT_EQ(VIDuvuVez::defaultSDK().gameName(), "Test Game");

    // A refusal stores nothing; a success without an id is no account.
    KXResponseModelPtr refused = waitFor(controller, [&] { controller->registerWithUserInfo({{"mobile", "1"}}); });
    // The fake server refuses a form without a password with status 5.
    EXPECT_EQ(refused->statusCode(), 5);
    server.script("kxid.user.register", SdkReply::success({{"nickname", "x"}}));
    // A scripted success that carries only a nickname has no kxid, so the controller reports
    // failure.
    KXResponseModelPtr noId = waitFor(controller, [&] { controller->registerWithUserInfo(form); });
    EXPECT_FALSE(noId->isSuccess());
    // Still one row: neither the refusal nor the id-less success was stored.
    EXPECT_EQ(KXUserDao::userDao()->countUserOfAccountType(2), 1);
}

TEST_F(AccountSessionTest, PasswordChangeStoresTheNewPasswordAndReportsTheSession) {
    ASSERT_TRUE(logIn("alice", "pw1")->isSuccess());
    KXResponseModelPtr result = changePassword("pw1", "pw2");
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->isSuccess());
    // The request carries the session from the login (SID-1001-1) with the old and new passwords;
    // the answer brings the next session, SID-1001-2.
    EXPECT_EQ(server.envelopes("kxid.user.changePassword")[0].data,
              (nlohmann::json{{"sid", "SID-1001-1"}, {"password", "pw1"}, {"newPassword", "pw2"}}));
    EXPECT_EQ(result->data(), (nlohmann::json{{"timeout", 3600}, {"sid", "SID-1001-2"}, {"newPassword", "pw2"}}));
    const std::optional<KXUserModel> row = KXUserDao::userDao()->userWithAccount("alice", 2);
    EXPECT_EQ(row->password, "pw2");
    // Setting the password by hand marks it changed and no longer random.
    EXPECT_TRUE(row->isPasswordChanged);
    EXPECT_FALSE(row->isRandomPassword);
    EXPECT_EQ(KXSharedInstance::sharedIns().userModel()->password, "pw2");
    EXPECT_EQ(server.passwordOfKxid("1001"), "pw2");

    // Without a timeout the session lasts an hour.
    server.script("kxid.user.changePassword", SdkReply::success({{"sid", "S-X"}}));
    // The scripted reply has a sid but no timeout, and the result fills in 3600.
    EXPECT_EQ(changePassword("pw2", "pw3")->data()["timeout"], 3600);
}

TEST_F(AccountSessionTest, PasswordChangeFailuresAnswerWithoutTouchingTheStore) {
    ASSERT_TRUE(logIn("alice", "pw1")->isSuccess());
    struct Case {
        const char* what;
        const char* oldPassword;
        const char* newPassword;
        std::optional<SdkReply> reply;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"empty new password", "pw1", "", std::nullopt, -1, "操作失败"},
        {"empty old password", "", "pw2", std::nullopt, -1, "操作失败"},
        {"wrong old password", "nope", "pw2", std::nullopt, 5, "原密码错误"},
        {"failure without message", "pw1", "pw2", SdkReply::failure(7, ""), 7, "网络连接失败，请稍后再试"},
        {"no answer", "pw1", "pw2", SdkReply::httpError(), -1, "网络繁忙，请稍候重试"},
    };
    // Each case may script one reply for the next change request; cases without one use the fake
    // server's own handling of the request.
    for (const Case& c : cases) {
        const size_t before = sent("kxid.user.changePassword");
        if (c.reply) server.script("kxid.user.changePassword", *c.reply);
        KXResponseModelPtr result = changePassword(c.oldPassword, c.newPassword);
        ASSERT_TRUE(result) << c.what;
        EXPECT_FALSE(result->isSuccess()) << c.what;
        EXPECT_EQ(result->statusCode(), c.code) << c.what;
        EXPECT_EQ(result->message(), c.message) << c.what;
        // A request goes out only when both passwords are non-empty: ("pw1", "") sends none, while
        // ("nope", "pw2") sends one that the server refuses with 5.
        EXPECT_EQ(sent("kxid.user.changePassword") - before, *c.oldPassword && *c.newPassword ? 1u : 0u) << c.what;
    }
    // None of the failures touched the stored password.
    EXPECT_EQ(KXUserDao::userDao()->userWithAccount("alice", 2)->password, "pw1");

    // The server took it but no stored row did: the change is reported as failed.
    KXSharedInstance::sharedIns().setUserModel(KXUserModel("ghost", "pw1"));
    // The current user has no stored row, so even the server's acceptance ends as "修改密码失败".
    EXPECT_EQ(changePassword("pw1", "pw9")->message(), "修改密码失败");
}

TEST_F(AccountSessionTest, ExpiredSessionLogsInAgainOnceThenRepeatsTheChange) {
    ASSERT_TRUE(logIn("alice", "pw1")->isSuccess());
    // The change then meets an expired session. One login follows, and the change is sent again
    // with the new sid. The login page is never shown.
    server.expireSession("SID-1001-1");
    KXResponseModelPtr result = changePassword("pw1", "pw2");
    ASSERT_TRUE(result->isSuccess());
    EXPECT_EQ(sent("kxid.user.login"), 2u);
    const auto changes = server.envelopes("kxid.user.changePassword");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].data["sid"], "SID-1001-2");
    EXPECT_EQ(loginPagesShown, 0);

    // Expired again after the re-login: one re-login only, then the re-login failure.
    server.script("kxid.user.changePassword", SdkReply::failure(11, "expired"));
    // Both replies are expired. The first change fails, one re-login succeeds, and the repeat
    // fails too. The counts rise from 2 to 3 logins and from 2 to 4 changes, and the login page is
    // shown once.
    server.script("kxid.user.changePassword", SdkReply::failure(11, "expired"));
    KXResponseModelPtr twice = changePassword("pw2", "pw3");
    EXPECT_EQ(twice->message(), "用户登录状态已失效，请重新登录");
    EXPECT_EQ(sent("kxid.user.login"), 3u);
    EXPECT_EQ(sent("kxid.user.changePassword"), 4u);
    EXPECT_EQ(loginPagesShown, 1);

    // A re-login that fails ends the change and shows the login page.
    server.script("kxid.user.changePassword", SdkReply::failure(11, "expired"));
    // One expired reply, then the re-login fails on the changed password. The change is not
    // repeated (4 to 5), the status is -1, and the login page is shown a second time.
    server.addAccount("alice", "changed-elsewhere", "1001");
    KXResponseModelPtr failed = changePassword("pw2", "pw3");
    EXPECT_EQ(failed->statusCode(), -1);
    EXPECT_EQ(failed->message(), "用户登录状态已失效，请重新登录");
    EXPECT_EQ(sent("kxid.user.changePassword"), 5u);
    EXPECT_EQ(loginPagesShown, 2);
}

TEST(RefreshDelay, ShortLifetimesNeverSpin) {
    // Worked pairs of session timeout and refresh delay. 0 and -5 behave like 3600 and give 2700.
    // 1800 gives 900, 1000 gives 500, and 120 gives 60. A 1-second timeout still waits 60 seconds,
    // so the timer never refires at once.
    const std::pair<int64_t, int64_t> cases[] = {
        {3600, 2700}, {0, 2700}, {-5, 2700}, {1800, 900}, {1000, 500}, {120, 60}, {1, 60}, {86400, 85500},
    };
    for (const auto& [timeout, delay] : cases)
        EXPECT_EQ(KXRefreshSidController::refreshDelaySeconds(timeout), delay) << timeout;
}

class SessionRefreshTest : public AccountSessionTest {
  protected:
    void SetUp() override {
        AccountSessionTest::SetUp();
        // Installing the refresher makes a login start its timer.
        KXRefreshSidController::install();
    }
    KXRefreshSidController& refresher() { return *KXRefreshSidController::sharedController(); }
};

TEST_F(SessionRefreshTest, RefreshFollowsTheSessionAndRetriesAfterFailures) {
    ASSERT_TRUE(logIn("alice", "pw1")->isSuccess());
    EXPECT_TRUE(refresher().isTimerPending());

    // After the default 3600-second session, the refresh is due at 2700 seconds, so nothing has
    // gone at 2699.
    platform::RunLoop::main().runFor(seconds(2699));
    EXPECT_EQ(sent("kxid.user.refreshLogin"), 0u);
    server.script("kxid.user.refreshLogin", SdkReply::failure(5, "busy"));
    platform::RunLoop::main().runFor(seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return sent("kxid.user.refreshLogin") == 1 && refresher().isTimerPending(); }));
    EXPECT_EQ(server.envelopes("kxid.user.refreshLogin")[0].data, (nlohmann::json{{"sid", "SID-1001-1"}}));

    // The failed refresh is tried again a minute later, and its success restarts the timer.
    platform::RunLoop::main().runFor(seconds(59));
    EXPECT_EQ(sent("kxid.user.refreshLogin"), 1u);
    platform::RunLoop::main().runFor(seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return KXSharedInstance::sharedIns().sid() == "SID-1001-2"; }));
    ASSERT_TRUE(pumpUntil([&] { return refresher().isTimerPending(); }));
    EXPECT_EQ(sent("kxid.user.refreshLogin"), 2u);

    // An expired session logs in again at once.
    server.expireSession("SID-1001-2");
    // At the next tick the server reports the session expired. The refresher logs in with the
    // stored password, taking SID-1001-3, and rearms.
    platform::RunLoop::main().runFor(seconds(2700));
    ASSERT_TRUE(pumpUntil([&] { return sent("kxid.user.login") == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return KXSharedInstance::sharedIns().sid() == "SID-1001-3"; }));
    EXPECT_TRUE(pumpUntil([&] { return refresher().isTimerPending(); }));
}

TEST_F(SessionRefreshTest, ReloginRetriesEveryMinuteUntilAWrongPassword) {
    ASSERT_TRUE(logIn("alice", "pw1")->isSuccess());
    // With no sid, the tick at 2700 seconds logs in instead of refreshing.
    KXSharedInstance::sharedIns().setSid("");
    server.script("kxid.user.login", SdkReply::failure(5, "busy"));
    server.script("kxid.user.login", SdkReply::failure(5, "busy"));
    server.script("kxid.user.login", SdkReply::failure(101, "密码错误"));

    // The tick finds no session and logs the user in again.
    platform::RunLoop::main().runFor(seconds(2700));
    ASSERT_TRUE(pumpUntil([&] { return sent("kxid.user.login") == 2 && refresher().isTimerPending(); }));
    platform::RunLoop::main().runFor(seconds(59));
    EXPECT_EQ(sent("kxid.user.login"), 2u);
    platform::RunLoop::main().runFor(seconds(1));
    // Logins are spaced 60 seconds apart: 2 and 3 after the two busy answers, then 4, which gets
    // status 101.
    ASSERT_TRUE(pumpUntil([&] { return sent("kxid.user.login") == 3 && refresher().isTimerPending(); }));
    platform::RunLoop::main().runFor(seconds(60));
    ASSERT_TRUE(pumpUntil([&] { return sent("kxid.user.login") == 4; }));
    // 101 stops the retries.
    EXPECT_FALSE(pumpUntil([&] { return sent("kxid.user.login") > 4; }));
    EXPECT_FALSE(refresher().isTimerPending());

    // Nobody to log in: the tick does nothing.
    KXSharedInstance::sharedIns().setUserModel(std::nullopt);
    // A timeout of 0 still arms the timer (2700 seconds per the table), but with no user model the
    // tick sends nothing.
    refresher().refreshSid("S-LATE", 0);
    EXPECT_TRUE(refresher().isTimerPending());
    platform::RunLoop::main().runFor(seconds(2700));
    EXPECT_FALSE(pumpUntil([&] { return server.envelopes().size() > 4; }));
}

}  // namespace
