// The heartbeat and the end-of-login handling: the interval from the client configuration,
// one timer however many logins, no beat without a session or while one is under way, the
// captcha list kept from login replies, and what a successful game login sets off.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXHeartBeatController.h"
#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXNotificationController.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

using fixtures::SdkReply;
using std::chrono::seconds;

// Resets the heartbeat, notification and login-hook singletons both before and after each test, so
// a timer, observer or hook from one test cannot act in the next. Keepalives go to the mock
// server's "/kxid" path under session "SID-1".
class HeartbeatTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        KXHeartBeatController::resetForTesting();
        KXNotificationController::resetForTesting();
        KXLoginFinishHooks::resetForTesting();
        KXSharedInstance::sharedIns().setKxidHost(server.url("/kxid"));
        KXSharedInstance::sharedIns().setSid("SID-1");
        // Registers global handlers for the login-finish and registration-finish notifications.
        // The tests post these notifications to drive the heartbeat and the login hooks.
        auto notifications = KXNotificationController::shared();
        for (const char* name : {kxg::kMsgLoginFin, KXNotificationController::kLoginFin, KXNotificationController::kRegFin,
                                 kxg::kMsgLoginFin})
            notifications->addGlobalNotificationWithName(name);
    }
    void TearDown() override {
        KXHeartBeatController::resetForTesting();
        KXNotificationController::resetForTesting();
        KXLoginFinishHooks::resetForTesting();
        SdkServerTest::TearDown();
    }
    size_t beats() { return server.envelopes("kxid.user.keepalive").size(); }
    // Moves virtual time on and lets a beat handed to the pool finish.
    void runFor(seconds span) {
        // Advancing virtual time only hands a due beat to the pool. The pump then waits for that
        // beat to finish, because otherwise beats() could be read before the request reaches the
        // server.
        platform::RunLoop::main().runFor(span);
        EXPECT_TRUE(pumpUntil([] { return !KXHeartBeatController::shared()->isSending(); }));
    }
    // Posts an inner login result with code 1 on success or 101 on failure. The reply data is the
    // payload, and userInfo carries the account fields that the captcha handling reads.
    static void postInnerLogin(bool success, nlohmann::json data, nlohmann::json userInfo) {
        platform::NotificationCenter::defaultCenter().post(
            KXNotificationController::kLoginFin,
            std::make_shared<KXResponseModel>(success, success ? 1 : 101, "", std::move(data)), std::move(userInfo));
    }
};

// A null configuration, a missing key, zero or a negative value all fall back to 60 seconds. A
// numeric string such as "45" is parsed, and 1 is accepted.
TEST_F(HeartbeatTest, IntervalComesFromTheClientConfiguration) {
    struct Case {
        nlohmann::json config;
        int64_t expected;
    };
    for (const Case& c : {Case{nullptr, 60}, Case{nlohmann::json::object(), 60}, Case{{{"sendUserAliveInterval", 0}}, 60},
                          Case{{{"sendUserAliveInterval", -5}}, 60}, Case{{{"sendUserAliveInterval", 30}}, 30},
                          Case{{{"sendUserAliveInterval", "45"}}, 45}, Case{{{"sendUserAliveInterval", 1}}, 1}}) {
        KXSharedInstance::sharedIns().setClientConfig(c.config);
        EXPECT_EQ(KXHeartBeatController::interval().count(), c.expected) << c.config.dump();
    }
}

// The interval is 30 seconds, and there is only one login observer. The second login at 29 seconds
// restarts the timer, so the first beat comes at 59 seconds, not 30.
TEST_F(HeartbeatTest, TwoLoginsLeaveOneTimerAndBeatsNeedASession) {
    KXSharedInstance::sharedIns().setClientConfig({{"sendUserAliveInterval", 30}});
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(KXNotificationController::kLoginFin), 1u);
    postInnerLogin(true, nlohmann::json::object(), nullptr);
    runFor(seconds(29));
    EXPECT_EQ(beats(), 0u);
    postInnerLogin(true, nlohmann::json::object(), nullptr);  // restarts the period
    runFor(seconds(29));
    EXPECT_EQ(beats(), 0u);
    runFor(seconds(1));
    ASSERT_EQ(beats(), 1u);
    // Each beat carries only the session id, and it goes to the path taken from the kxid host.
    EXPECT_EQ(server.envelopes("kxid.user.keepalive")[0].data, (nlohmann::json{{"sid", "SID-1"}}));
    EXPECT_EQ(server.envelopes("kxid.user.keepalive")[0].path, "/kxid");
    runFor(seconds(30));
    EXPECT_EQ(beats(), 2u);

    // Logged out: the timer goes on, nothing is sent; the next session beats again.
    KXSharedInstance::sharedIns().setSid("");
    runFor(seconds(60));
    EXPECT_EQ(beats(), 2u);
    EXPECT_TRUE(KXHeartBeatController::shared()->isTimerRunning());
    KXSharedInstance::sharedIns().setSid("SID-2");
    runFor(seconds(30));
    EXPECT_EQ(beats(), 3u);

    // A failed login starts nothing new; a registration with a platform id restarts it.
    postInnerLogin(false, nlohmann::json::object(), nullptr);
    platform::NotificationCenter::defaultCenter().post(
        KXNotificationController::kRegFin, std::make_shared<KXResponseModel>(true, 1, "", nlohmann::json{{"kxid", 5}}));
    runFor(seconds(29));
    EXPECT_EQ(beats(), 3u);
    runFor(seconds(1));
    EXPECT_EQ(beats(), 4u);
}

// The keepalive reply is delayed by 300 ms, so the first beat is still in flight when the second
// call arrives. That call is dropped, not queued, so only one envelope arrives. A call made after
// completion sends again.
TEST_F(HeartbeatTest, ATickWhileABeatIsUnderWaySendsNothing) {
    server.setHandler("kxid.user.keepalive",
                      [](const fixtures::SdkEnvelope&) { return SdkReply::success().after(std::chrono::milliseconds(300)); });
    auto heartbeat = KXHeartBeatController::shared();
    heartbeat->sendUserHeartBeat();
    EXPECT_TRUE(heartbeat->isSending());
    heartbeat->sendUserHeartBeat();
    ASSERT_TRUE(pumpUntil([&] { return !heartbeat->isSending(); }));
    EXPECT_EQ(beats(), 1u);
    heartbeat->sendUserHeartBeat();
    ASSERT_TRUE(pumpUntil([&] { return !heartbeat->isSending(); }));
    EXPECT_EQ(beats(), 2u);
}

// An account is added only when isCheckCaptcha is 1, as a number or a string, and accountType is
// 2. A repeated account is not added twice, and type 1 is ignored. A successful login for the
// account removes it.
TEST_F(HeartbeatTest, LoginRepliesKeepTheCaptchaList) {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    postInnerLogin(false, {{"isCheckCaptcha", 1}}, {{"account", "alice"}, {"accountType", 2}});
    EXPECT_TRUE(shared.needsCaptcha("alice"));
    postInnerLogin(false, {{"isCheckCaptcha", "1"}}, {{"account", "alice"}, {"accountType", "2"}});
    EXPECT_EQ(shared.needCaptchaArray(), std::vector<std::string>{"alice"});
    postInnerLogin(false, {{"isCheckCaptcha", 1}}, {{"account", "gamer"}, {"accountType", 1}});
    EXPECT_FALSE(shared.needsCaptcha("gamer"));
    postInnerLogin(true, nlohmann::json::object(), {{"account", "alice"}, {"accountType", 2}});
    EXPECT_FALSE(shared.needsCaptcha("alice"));
}

// The user is stored in the DAO and found by account "alice" with type 2. Every successful login
// shows the float window once. The sequencer's finish runs in every case except when account
// change is disallowed and the login came from the SDK.
TEST_F(HeartbeatTest, AGameLoginCountsShowsTheButtonAndTellsTheSequencer) {
    KXUserModel user("alice", "pw");
    user.kxid = "1001";
    KXUserDao::userDao()->insertUser(user);
    struct Case {
        bool allowChangeAccount;
        bool fromSDK;
        bool tellsSequencer;
    };
    int32_t logins = 0;
    for (const Case& c : {Case{false, false, true}, Case{false, true, false}, Case{true, true, true},
                          Case{true, false, true}}) {
        // The model is reset to the local copy on each pass. Its count reads 1 after each login,
        // while the DAO's stored count grows by one per pass.
        KXSharedInstance::sharedIns().setUserModel(user);
        VIDuvuVez::defaultSDK().setAllowChangeAccount(c.allowChangeAccount);
        std::vector<bool> shown;
        int finished = 0;
        KXLoginFinishHooks::setFloatWindowShower([&](bool show) { shown.push_back(show); });
        KXLoginFinishHooks::setTipsSequencer([&] { return c.fromSDK; }, [&] { ++finished; });
        platform::NotificationCenter::defaultCenter().post(kxg::kMsgLoginFin, KXResult::resultWithIsSuccess(true, ""));
        ++logins;
        EXPECT_EQ(shown, std::vector<bool>{true});
        EXPECT_EQ(finished, c.tellsSequencer ? 1 : 0) << c.allowChangeAccount << c.fromSDK;
        EXPECT_EQ(KXSharedInstance::sharedIns().userModel()->loginCount, 1);
        EXPECT_EQ(KXUserDao::userDao()->userWithAccount("alice", 2)->loginCount, logins);

        // A failed login, or one after logout, sets nothing off and never fails.
        platform::NotificationCenter::defaultCenter().post(kxg::kMsgLoginFin, KXResult::resultWithIsSuccess(false, ""));
        EXPECT_EQ(shown.size(), 1u);
        // The hooks capture this pass's locals, so they are reset before the next pass installs
        // new ones.
        KXLoginFinishHooks::resetForTesting();
    }
    // With no user model, a successful login leaves the stored count unchanged.
    KXSharedInstance::sharedIns().setUserModel(std::nullopt);
    platform::NotificationCenter::defaultCenter().post(kxg::kMsgLoginFin, KXResult::resultWithIsSuccess(true, ""));
    EXPECT_EQ(KXUserDao::userDao()->userWithAccount("alice", 2)->loginCount, logins);
}

}  // namespace
