// The public API object against the fake server, with the other SDK parts' hooks recorded:
// refusals, automatic login and each of its answers, logout, the UI update wait driven
// through its states, start-up, game data and the floating button.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXCrashException.h"
#include "sdk/core/KXGameInfo.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXLoginController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "tests/sdk/server/SdkServerTest.h"
#include "tests/platform/foundation/Waits.h"

namespace {

using fixtures::SdkReply;

// What the public API asked of the other parts.
struct Recorded {
    // Page paths as returned by entryFilePath, in the order they were shown.
    std::vector<std::string> pages;
    std::vector<std::string> toasts;
    std::vector<std::string> events;
    std::vector<KXResultPtr> tipsResults;
    // This is what the addPaymentInfo hook returns. Setting it false makes payWithPaymentInfo
    // refuse with kRefusalPaymentData, as PagesOpenWithTheirNodeTypes checks.
    bool acceptPayment = true;
};

// The game's side: every notification to the game, in order.
struct GameListener {
    // Each entry pairs a notification name with its result object, which is null when the object
    // is not a KXResultPtr.
    std::vector<std::pair<std::string, KXResultPtr>> heard;
    // The tokens returned by addObserver are kept for as long as the listener exists.
    std::vector<platform::ObserverToken> tokens;
    GameListener() {
        // Listens to the game messages and to kGameAccountLoginFin, so the game-account result
        // from the last test is heard too.
        for (const char* name : {kxg::kMsgInitFin, kxg::kMsgLoginFin, kxg::kMsgLogout, kxg::kMsgExitWithoutLogin,
                                 kxg::kMsgPayExit, kxg::kMsgUserCenterExit, KXLoginController::kGameAccountLoginFin}) {
            tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const platform::Notification& n) {
                    const KXResultPtr* result = n.objectAs<KXResultPtr>();
                    heard.emplace_back(name, result ? *result : nullptr);
                }));
        }
    }
    // Counts the heard notifications with this name, whatever their results.
    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const auto& [heardName, result] : heard)
            n += heardName == name;
        return n;
    }
};

class PublicApi : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        KXSharedInstance::sharedIns().setKxidHost(server.url("/kxid"));
        server.addAccount("alice", "pw1", "1001", "Alice");
        // Crash logging is off, so InitStartsTheSdkAndItsParts can expect the crash cache to stay
        // off.
        VIDuvuVez::defaultSDK().setCrashLogEnable(false);
        VIDuvuVezHooks hooks;
        hooks.entryFilePath = [](std::string_view api) { return "file:///ui/" + std::string(api) + ".html"; };
        // Each hook copies the shared pointer rec, not the fixture, so the Recorded it writes to
        // lives as long as the hook.
        hooks.showWebPage = [r = rec](const std::string& page) { r->pages.push_back(page); };
        hooks.alertWithMsg = [r = rec](const std::string& text) { r->toasts.push_back(text); };
        hooks.showLoadingAlertView = [r = rec](const std::string& title) { r->events.push_back("loading " + title); };
        hooks.dismissLoadingAlertView = [r = rec] { r->events.push_back("loaded"); };
        hooks.startShowLoginingTips = [r = rec] { r->events.push_back("banner"); };
        hooks.hideLoginingTips = [r = rec] { r->events.push_back("no banner"); };
        hooks.tipsSetResult = [r = rec](const KXResultPtr& result) { r->tipsResults.push_back(result); };
        hooks.tipsLoginFinished = [r = rec] { r->events.push_back("tips login finished"); };
        hooks.addPaymentInfo = [r = rec](const nlohmann::json&) { return r->acceptPayment; };
        hooks.showFloatWindow = [r = rec](bool show) { r->events.push_back(show ? "float shown" : "float hidden"); };
        VIDuvuVezHooks::install(hooks);
    }
    void TearDown() override {
        // Waits for any KXMoveUserController work started by initSDK before the hooks and the
        // server are taken down.
        KXMoveUserController::waitUntilDone();
        VIDuvuVezHooks::install({});
        SdkServerTest::TearDown();
    }

    // Marks the SDK as started. With withSession, it also sets sid S1, which pay and the user
    // centre accept as a login.
    static void started(bool withSession) {
        KXSharedInstance::sharedIns().setHavedInit(true);
        if (withSession) KXSharedInstance::sharedIns().setSid("S1");
    }

    // The conditions of an automatic login of alice, all met.
    static void rememberAlice(const std::string& storedPassword = "pw1") {
        // Saves alice as the last account of the platform type and turns both automatic-login
        // preferences on. With the default pw1, which matches the server, the automatic login
        // succeeds.
        KXUserModel alice("alice", storedPassword, KXUserModel::kPlatformAccount);
        KXUserDao::userDao()->saveUserAndUpdateLastAccountType(alice);
        KXLoginUtil::setIsAutoLoginH5(true);
        KXLoginUtil::setIsAutoLoginSDK(true);
    }

    // Starts the automatic login and waits for its answer.
    void autoLogin() {
        // Asserts that exactly one login request went out during this call, counted from the size
        // before it.
        const size_t before = server.envelopes("kxid.user.login").size();
        VIDuvuVez::defaultSDK().login();
        ASSERT_TRUE(pumpUntil([&] { return answered(); }));
        ASSERT_EQ(server.envelopes("kxid.user.login").size(), before + 1) << "an automatic login was sent";
    }
    // Any one of the three outcomes counts as the automatic login's answer: the game's
    // login-finished, a page shown, or a result handed to the tips.
    bool answered() const {
        return game.count(kxg::kMsgLoginFin) > 0 || !rec->pages.empty() || !rec->tipsResults.empty();
    }

    std::shared_ptr<Recorded> rec = std::make_shared<Recorded>();
    GameListener game;
    VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
};

// A refused operation posts exactly one exit notification, failed and carrying the refusal text,
// and shows no page. An allowed operation posts nothing and shows one page.
TEST_F(PublicApi, RefusalsPostTheOperationsExitWithTheReason) {
    struct Case {
        const char* name;
        bool init, session;
        void (*operation)();
        const char* exit;  // null: not refused
        const char* message;
    };
    const Case cases[] = {
        {"login before start-up", false, false, [] { VIDuvuVez::defaultSDK().login(); }, kxg::kMsgExitWithoutLogin,
         kxg::kRefusalNotInitialised},
        {"login with delegate before start-up", false, false,
         [] { VIDuvuVez::defaultSDK().loginWithDelegate(nullptr); }, kxg::kMsgExitWithoutLogin,
         kxg::kRefusalNotInitialised},
        {"pay before start-up", false, true, [] { VIDuvuVez::defaultSDK().pay(); }, kxg::kMsgPayExit,
         kxg::kRefusalNotInitialised},
        {"pay without a session", true, false, [] { VIDuvuVez::defaultSDK().pay(); }, kxg::kMsgPayExit,
         kxg::kRefusalNotLoggedIn},
        {"payment info without a session", true, false,
         [] { VIDuvuVez::defaultSDK().payWithPaymentInfo({{"money", 1}}); }, kxg::kMsgPayExit,
         kxg::kRefusalNotLoggedIn},
        {"user centre before start-up", false, false, [] { VIDuvuVez::defaultSDK().enterUserCenter(); },
         kxg::kMsgUserCenterExit, kxg::kRefusalNotInitialised},
        {"user centre without a session", true, false, [] { VIDuvuVez::defaultSDK().enterUserCenter(); },
         kxg::kMsgUserCenterExit, kxg::kRefusalNotLoggedIn},
        {"login after start-up", true, false, [] { VIDuvuVez::defaultSDK().login(); }, nullptr, nullptr},
        {"pay with a session", true, true, [] { VIDuvuVez::defaultSDK().pay(); }, nullptr, nullptr},
        {"user centre with a session", true, true, [] { VIDuvuVez::defaultSDK().enterUserCenter(); }, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the start-up flag and the session left by the previous case.
        KXSharedInstance::resetForTesting();
        game.heard.clear();
        rec->pages.clear();
        // The pay-before-start-up case sets a session with start-up false, so its refusal comes
        // from the start-up check alone.
        if (c.init || c.session) KXSharedInstance::sharedIns().setHavedInit(c.init);
        if (c.session) KXSharedInstance::sharedIns().setSid("S1");
        c.operation();
        if (c.exit == nullptr) {
            EXPECT_TRUE(game.heard.empty());
            EXPECT_EQ(rec->pages.size(), 1u);
            continue;
        }
        ASSERT_EQ(game.heard.size(), 1u);
        EXPECT_EQ(game.heard[0].first, c.exit);
        ASSERT_TRUE(game.heard[0].second);
        EXPECT_FALSE(game.heard[0].second->isSuccess());
        EXPECT_EQ(game.heard[0].second->message(), c.message);
        EXPECT_TRUE(rec->pages.empty()) << "a refused operation shows nothing";
    }
}

TEST_F(PublicApi, PagesOpenWithTheirNodeTypes) {
    // Each page records the node it belongs to in the shared instance.
    started(true);
    sdk.pay();
    EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), KXSharedInstance::kNodePay);
    sdk.enterUserCenter();
    EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), KXSharedInstance::kNodeUserCenter);
    sdk.payWithPaymentInfo({{"money", 6}});
    // With the hook returning false, the second payment is refused with kRefusalPaymentData. So
    // only the first payment opened a page, the second pay.html.
    rec->acceptPayment = false;
    sdk.payWithPaymentInfo({{"money", 0.5}});
    EXPECT_EQ(rec->pages, (std::vector<std::string>{"file:///ui/pay.html", "file:///ui/user_center.html",
                                                    "file:///ui/pay.html"}));
    ASSERT_EQ(game.count(kxg::kMsgPayExit), 1u);
    EXPECT_EQ(game.heard.back().second->message(), kxg::kRefusalPaymentData);
}

TEST_F(PublicApi, LogoutNeedsNoStartUpAndForgetsTheSession) {
    // Logout works without start-up. It posts a successful logout with an empty message, forgets
    // the session, the user model and the SDK automatic-login preference, and hides the banner.
    rememberAlice();
    KXSharedInstance::sharedIns().setSid("S1");
    KXSharedInstance::sharedIns().setUserModel(KXUserModel("alice", "pw1"));
    sdk.logout();
    ASSERT_EQ(game.heard.size(), 1u);
    EXPECT_EQ(game.heard[0].first, kxg::kMsgLogout);
    EXPECT_TRUE(game.heard[0].second->isSuccess());
    EXPECT_EQ(game.heard[0].second->message(), "");
    EXPECT_EQ(sdk.sid(), "");
    EXPECT_FALSE(KXSharedInstance::sharedIns().userModel());
    EXPECT_FALSE(KXLoginUtil::isAutoLoginSDK());
    EXPECT_EQ(rec->events, (std::vector<std::string>{"no banner"}));
}

TEST_F(PublicApi, AutomaticLoginRunsOnlyWhenEveryConditionHolds) {
    struct Case {
        const char* name;
        void (*spoil)();
        bool automatic;
    };
    // Each case spoils one condition after rememberAlice, and the empty-password case does so by
    // overwriting the stored row. An automatic login shows the banner and no page; any spoiled
    // condition shows the login page instead and sends nothing.
    const Case cases[] = {
        {"every condition", [] {}, true},
        {"page preference off", [] { KXLoginUtil::setIsAutoLoginH5(false); }, false},
        {"SDK preference off", [] { KXLoginUtil::setIsAutoLoginSDK(false); }, false},
        {"captcha needed", [] { KXSharedInstance::sharedIns().addNeedCaptchaAccount("alice"); }, false},
        {"no such row of the last type", [] { KXLoginUtil::setLastLoginAccount("alice", 1); }, false},
        {"another last account", [] { KXLoginUtil::setLastLoginAccount("bob", 2); }, false},
        {"empty stored password", [] { rememberAlice(""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXSharedInstance::resetForTesting();
        started(false);
        rec->pages.clear();
        rec->events.clear();
        rememberAlice();
        c.spoil();
        const size_t before = server.envelopes("kxid.user.login").size();
        sdk.login();
        if (c.automatic) {
            EXPECT_TRUE(rec->pages.empty());
            EXPECT_EQ(rec->events, (std::vector<std::string>{"banner"}));
            EXPECT_TRUE(pumpUntil([&] { return server.envelopes("kxid.user.login").size() == before + 1; }));
            // Cancelling the pending automatic login keeps its answer from reaching the next case.
            sdk.cancelRequest();
        } else {
            EXPECT_EQ(server.envelopes("kxid.user.login").size(), before);
            EXPECT_EQ(rec->pages, (std::vector<std::string>{"file:///ui/login.html"}));
            EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), KXSharedInstance::kNodeLogin);
        }
    }
}

TEST_F(PublicApi, AutomaticLoginSuccessReachesTheGameOnceEvenWhenLoginRunsTwice) {
    started(false);
    rememberAlice();
    sdk.setAllowChangeAccount(true);
    sdk.login();
    sdk.login();  // replaces the first's observation and request
    ASSERT_TRUE(pumpUntil([&] { return answered(); }));
    // The extra second gives a possible answer to the replaced login time to arrive, so the count
    // of one login-finished means something.
    platform::RunLoop::main().runFor(platform::fromSeconds(1));
    ASSERT_EQ(game.count(kxg::kMsgLoginFin), 1u);
    EXPECT_TRUE(game.heard.back().second->isSuccess());
    // Only the session's prefix is checked, not which login on the server issued it.
    EXPECT_EQ(sdk.sid().rfind("SID-1001-", 0), 0u);
    EXPECT_TRUE(rec->pages.empty());
    EXPECT_TRUE(rec->toasts.empty());
}

TEST_F(PublicApi, AutomaticLoginAnswers) {
    struct Case {
        const char* name;
        SdkReply reply;
        bool allowChangeAccount;
        std::vector<std::string> pages;
        int32_t nodeType;
        bool autoLoginStaysOn;
        std::string toast;  // after half a second
        bool gameHearsSuccess;
        bool tipsGetResult;
    };
    // The session data every success reply starts from. with() copies it and overlays extra keys
    // through json update.
    const nlohmann::json session = {{"sid", "S9"}, {"timeout", 3600}, {"kxid", 1001}};
    auto with = [&](nlohmann::json extra) {
        nlohmann::json data = session;
        data.update(extra);
        return data;
    };
    // When allowChangeAccount is true, the game hears success at once; when false, the tips get
    // the result instead. Game not open and the alpha flag open their pages at node 4 and node 5.
    // Status 101 turns automatic login off, status 13 shows a fixed text, and an empty failure
    // text shows no toast.
    const Case cases[] = {
        {"success, announced at once", SdkReply::success(session), true, {}, 0, true, "", true, false},
        {"success, announced by the tips", SdkReply::success(session), false, {}, 0, true, "", false, true},
        {"game not open", SdkReply::success(with({{"openTestGame", {{"status", "B"}}}})), true,
         {"file:///ui/game_not_open.html"}, 4, true, "ok", false, false},
        {"alpha code", SdkReply::success(with({{"isAlpha", "1"}})), true, {"file:///ui/alpha_code.html"}, 5, true,
         "ok", false, false},
        {"wrong password", SdkReply::failure(101, "密码错误"), true, {"file:///ui/login.html"}, 1, false, "密码错误",
         false, false},
        {"too frequent", SdkReply::failure(13, "busy"), true, {"file:///ui/login.html"}, 1, true,
         "您登录过于频繁，请重新登录！", false, false},
        {"other failure without text", SdkReply::failure(5, ""), true, {"file:///ui/login.html"}, 1, true, "", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KXSharedInstance::resetForTesting();
        started(false);
        rememberAlice();
        game.heard.clear();
        *rec = Recorded();
        sdk.setAllowChangeAccount(c.allowChangeAccount);
        server.script("kxid.user.login", c.reply);

        autoLogin();

        EXPECT_EQ(rec->pages, c.pages);
        if (!c.pages.empty()) {
            EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), c.nodeType);
        }
        EXPECT_EQ(KXLoginUtil::isAutoLoginSDK(), c.autoLoginStaysOn);
        EXPECT_EQ(game.count(kxg::kMsgLoginFin), c.gameHearsSuccess ? 1u : 0u);
        EXPECT_EQ(rec->tipsResults.size(), c.tipsGetResult ? 1u : 0u);
        if (c.tipsGetResult) {
            EXPECT_EQ(rec->events.back(), "tips login finished");
        }
        EXPECT_TRUE(rec->toasts.empty()) << "the toast waits half a second";
        // Toasts appear about half a second after the answer, so waiting 0.6 s lets the expected
        // one through.
        platform::RunLoop::main().runFor(platform::fromSeconds(0.6));
        EXPECT_EQ(rec->toasts, c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.toast});
    }
}

TEST_F(PublicApi, UpdateWaitFollowsTheStatesAndFramesDoNotReenter) {
    struct Case {
        const char* name;
        std::vector<int32_t> states;  // set one by one, 0.1 s apart
        int applies;
    };
    const Case cases[] = {
        {"downloaded, then applied", {2, 3, 5}, 1},
        {"no change", {4}, 0},
        {"back to the start", {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started(true);
        *rec = Recorded();
        KXSharedInstance& shared = KXSharedInstance::sharedIns();
        // Frequency 0 with state 1 puts pay into the update wait. The closing block shows that
        // frequency 24 with the same state does not.
        shared.setUiUpdateFreq(0);
        shared.setUiUpdateState(1);
        int applies = 0;
        VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
        // The hooks are reinstalled for each case with a fresh counter. Only the first case, whose
        // states pass through 2 and 3 to 5, applies the package once.
        hooks.updatePackageIfNeed = [&applies] { ++applies; };
        VIDuvuVezHooks::install(hooks);
        for (size_t i = 0; i < c.states.size(); ++i) {
            const int32_t state = c.states[i];
            // The timers fire at 0.1 s, 0.2 s and so on, so the states are set in the listed order
            // while the wait is running.
            platform::RunLoop::main().scheduleTimer(platform::fromSeconds(0.1 * static_cast<double>(i + 1)), false,
                                                    [state] { KXSharedInstance::sharedIns().setUiUpdateState(state); });
        }
        // The game's frame timer calls pay from a frame; no frame may run inside the wait.
        int frames = 0;
        bool inFrame = false;
        bool nested = false;
        // Repeats at 60 Hz with Reentry::blocked. nested records whether the callback ever began
        // while an earlier call was still inside pay.
        platform::Timer frameTimer = platform::RunLoop::main().scheduleTimer(
            platform::fromSeconds(1.0 / 60), true,
            [&] {
                nested = nested || inFrame;
                inFrame = true;
                // Only the first frame calls pay, and the update wait runs inside this callback.
                if (++frames == 1) sdk.pay();
                inFrame = false;
            },
            platform::RunLoop::Reentry::blocked);
        platform::RunLoop::main().runUntil([&] { return !rec->pages.empty(); }, testing_support::kGiveUp);
        frameTimer.cancel();

        EXPECT_FALSE(nested) << "a frame ran inside the wait";
        EXPECT_EQ(applies, c.applies);
        // Every case, including those without an apply, shows the loading view once and dismisses
        // it before the pay page.
        EXPECT_EQ(rec->events, (std::vector<std::string>{"loading 正在更新，请稍候...", "loaded"}));
        EXPECT_EQ(rec->pages, (std::vector<std::string>{"file:///ui/pay.html"}));
        // Dropping leftover timers keeps a state change from one case out of the next.
        platform::RunLoop::main().discardAll();
    }
    // Without a running check there is no wait.
    *rec = Recorded();
    KXSharedInstance::sharedIns().setUiUpdateFreq(24);
    KXSharedInstance::sharedIns().setUiUpdateState(1);
    sdk.enterUserCenter();
    EXPECT_TRUE(rec->events.empty());
    EXPECT_EQ(rec->pages.size(), 1u);
}

TEST_F(PublicApi, InitStartsTheSdkAndItsParts) {
    // Each part's hook appends its step, so the order initSDK starts them in can be compared.
    std::vector<std::string> steps;
    VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    hooks.prepareUiPackage = [&] { steps.push_back("ui package"); };
    hooks.armNotificationController = [&] { steps.push_back("login handling"); };
    hooks.createFloatWindow = [&] { steps.push_back("float window"); };
    VIDuvuVezHooks::install(hooks);
    server.setDeviceToken("SI-1");

    // initSDK runs on a thread that is joined at once. The game's notification and the steps are
    // then awaited by pumping the main loop.
    std::thread([this] { sdk.initSDK(); }).join();
    ASSERT_TRUE(pumpUntil([&] { return game.count(kxg::kMsgInitFin) > 0 && steps.size() == 3; }));

    EXPECT_TRUE(game.heard[0].second->isSuccess());
    EXPECT_TRUE(KXSharedInstance::sharedIns().havedInit());
    EXPECT_EQ(steps, (std::vector<std::string>{"ui package", "login handling", "float window"}));
    KXMoveUserController::waitUntilDone();
    // Once the move-user work has finished, its stage 2 flag is set in user defaults.
    EXPECT_TRUE(KXUserDefaultUtil::boolForKey(KXMoveUserController::kStage2Flag));
    EXPECT_FALSE(KXCrashException::isCaching()) << "crash logs are off in this test";
}

// A death test forks: the process must have no other threads then, or the child may wait for
// ever on a lock (the allocator's) that another thread held at the fork. So no server here.
class PublicApiCrash : public sdktest::SdkTest {};

TEST_F(PublicApiCrash, InitHooksCrashesWhenTheGameAllowsIt) {
    // The path is computed in the parent. The child writes there before dying, and the parent
    // checks the directory afterwards.
    const std::filesystem::path errors = KXLogController::logRoot() / "errorlog";
    // The child enables crash logging, starts the SDK and raises SIGBUS. It must die by that
    // signal, with stderr matching the handler's text.
    EXPECT_EXIT(
        {
            VIDuvuVez::defaultSDK().setCrashLogEnable(true);
            VIDuvuVez::defaultSDK().initSDK();
            raise(SIGBUS);
        },
        ::testing::KilledBySignal(SIGBUS), "in mySignalHandler");
    EXPECT_FALSE(std::filesystem::is_empty(errors));
}

TEST_F(PublicApi, GameDataFloatButtonAndGameAccountResult) {
    // Sent before any session, so it is dropped. The empty type and the null content are dropped
    // too, leaving only the last submission.
    sdk.submitExtendDataWithType("level", {{"n", 3}});
    KXSharedInstance::sharedIns().setSid("S1");
    sdk.submitExtendDataWithType("", {{"n", 3}});
    sdk.submitExtendDataWithType("level", nullptr);
    sdk.submitExtendDataWithType("level", {{"n", 4}});
    ASSERT_TRUE(pumpUntil([&] { return !server.envelopes("kxid.game.gameData").empty(); }));
    const auto sent = server.envelopes("kxid.game.gameData");
    ASSERT_EQ(sent.size(), 1u);
    // The body holds the session and the game data, with type and content under category and
    // content.
    EXPECT_EQ(sent[0].data, (nlohmann::json{{"sid", "S1"}, {"gameData", {{"category", "level"}, {"content", {{"n", 4}}}}}}));

    // Each call sets the game's hidden flag and passes the choice to the showFloatWindow hook.
    sdk.showFloatButton(false);
    EXPECT_TRUE(KXSharedInstance::sharedIns().isCpSetFloatHidden());
    sdk.showFloatButton(true);
    EXPECT_FALSE(KXSharedInstance::sharedIns().isCpSetFloatHidden());
    EXPECT_EQ(rec->events, (std::vector<std::string>{"float hidden", "float shown"}));

    // The result reaches the game as kGameAccountLoginFin, with its data, GS1, intact.
    sdk.postVerifyGameUserReuslt(KXResult::resultWithIsSuccess(true, "ok", "GS1"));
    ASSERT_EQ(game.count(KXLoginController::kGameAccountLoginFin), 1u);
    EXPECT_EQ(game.heard.back().second->data(), "GS1");
    EXPECT_EQ(sdk.getGameParams(), KXGameInfo::params());
}

}  // namespace
