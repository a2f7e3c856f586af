// The tip banners' controllers and their sequencer on the test clock: a banner's slide-in,
// stay and slide-out, the blank period and the chain of kinds, closing and tapping, links and
// the wait for their page to close, the logging-in and welcome banners around an automatic
// login with the result held for the game, resets during a fetch, and account protection.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoading.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXLoginFinishHooks.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/tips/KXSecureTipsController.h"
#include "sdk/tips/KXTipsDao.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/tips/KXTipsShowController.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/tips/KXWelcomeTipsController.h"
#include "tests/sdk/server/SdkServerTest.h"
#include "tests/sdk/tips/TipsTestImages.h"

namespace {

using fixtures::SdkReply;
using platform::ui::Application;

// Wall time of the test clock at the start. message() makes each stored tip valid from one second
// before it until an hour after, so every tip stays current throughout a test.
constexpr int64_t kStart = platform::VirtualClock::kDefaultStartWallMillis;

// Each test starts with a signed-in user "alice" whose kxid is 1001; the sequencer's page actions,
// the game's login-finished times and the logout messages are recorded in fields that the tests
// compare.
class TipsSequenceTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        // A 320 by 480 point screen in portrait, which gives the tips window the 320 by 50 frame
        // at the top that the first test checks.
        Application::shared().setScreen({320, 480}, 2);
        Application::shared().setStatusBarOrientation(platform::ui::kOrientationPortrait);
        VIDuvuVez::defaultSDK().setOrientation(2);
        KXTipsWindow::installMaker();
        platform::ui::clearUiImageCache();
        // The banner's background, close and button pictures must exist in the bundle before a
        // banner is built. The image cache is cleared first so that pictures from an earlier test
        // are not reused.
        tipstest::writeTestPng(bundle / KXTipsView::kBackgroundImage, 20, 20);
        tipstest::writeTestPng(bundle / KXTipsView::kCloseImage, 16, 16);
        tipstest::writeTestPng(bundle / KXTipsView::kButtonImage, 10, 10);
        // The message and kxid services point at the test server. The user is set both as current
        // and in the user table, with "alice" as the last login account; kxid 1001 is the one the
        // stored tips carry.
        KXSharedInstance& shared = KXSharedInstance::sharedIns();
        shared.setMsgHost(server.url("/msg"));
        shared.setKxidHost(server.url("/kxid"));
        shared.setSid("SID-1");
        KXUserModel user("alice", "pw1");
        user.kxid = "1001";
        user.nickname = "Alice";
        shared.setUserModel(user);
        KXUserDao::userDao()->insertUser(user);
        KXLoginUtil::setLastLoginAccount("alice", 2);
        // Page actions are logged as strings such as "present <url>" so tests can compare their
        // exact order. isInSDK answers from the inSDK field, which stays false in this file, and
        // the login entry page is always login/index.html.
        KXTipsPageHooks::install({.isInSDK = [this] { return inSDK; },
                                  .loadURLInSDKPage = [this](const std::string& u) { pages.push_back("load " + u); },
                                  .presentPage = [this](const std::string& u) { pages.push_back("present " + u); },
                                  .loginEntryURL = [] { return std::string("login/index.html"); },
                                  .cancelLoginRequest = [this] { pages.push_back("cancel login"); }});
        // Records the seconds since origin at which the game is told that the login finished; the
        // login tests compare these times.
        gameLogins = platform::NotificationCenter::defaultCenter().addObserver(
            kxg::kMsgLoginFin, [this](const platform::Notification&) { loginFinAt.push_back(seconds()); });
        logouts = platform::NotificationCenter::defaultCenter().addObserver(
            kxg::kMsgLogout, [this](const platform::Notification& n) {
                // The logout notification carries a result pointer, and its message is kept.
                logoutMessages.push_back((*n.objectAs<KXResultPtr>())->message());
            });
    }
    void TearDown() override {
        // The sequencer is reset first and one main-loop pass follows while the page hooks are
        // still installed; the hooks are cleared only after that.
        KXTipsShowController::resetForTesting();
        platform::RunLoop::main().runOnce();
        KXTipsPageHooks::install({});
        KXLoginFinishHooks::resetForTesting();
        platform::ui::clearUiImageCache();
        SdkServerTest::TearDown();
    }

    // Test-clock seconds since origin; the login test moves origin forward for each of its cases.
    double seconds() const { return std::chrono::duration<double>(clock.now() - origin).count(); }
    // Runs the main loop until the clock stands at the given number of seconds after origin, so
    // timers due before then fire in order. For example, runTo(3.81) after runTo(3.79) runs 0.02
    // s.
    void runTo(double at) { platform::RunLoop::main().runFor(platform::fromSeconds(at) - (clock.now() - origin)); }
    // An ASSERT inside a void helper ends only this helper on failure, not the calling test.
    static void store(std::vector<KXTipsModel> tips) { ASSERT_TRUE(KXTipsDao::tipsDao()->addTips(tips)); }
    // After the content come the link, priority, rate, two zeros, start, end, type and extension,
    // all for user 1001.
    static KXTipsModel message(int32_t msgId, int32_t type, int32_t msgRate = 1, int32_t priority = 0,
                               std::string url = "", std::string extend = "") {
        return KXTipsModel(msgId, "1001", "消息" + std::to_string(msgId), std::move(url), priority, msgRate, 0, 0,
                           kStart - 1000, kStart + 3'600'000, type, std::move(extend));
    }
    static std::shared_ptr<KXTipsShowController> sequencer() { return KXTipsShowController::shareTSController(); }
    // The message id of the banner now on screen, -1 for none.
    static int32_t shownMessage() {
        const auto& controller = sequencer()->tipsController();
        // Nothing counts as shown when there is no controller, when it is not showing, or when it
        // has no banner view.
        if (!controller || !controller->isShowing() || !controller->tipsViewShowing()) return -1;
        const auto& model = controller->tipsViewShowing()->tipsModel();
        // 0 marks a banner that has no stored model behind it.
        return model ? model->msgId : 0;
    }
    // Whether a banner view is still attached to the tips window; this is how the tests see a
    // slide-out still running.
    static bool bannerInWindow() {
        for (const auto& view : KXSharedInstance::sharedIns().windowTips()->subviews())
            if (dynamic_cast<KXTipsView*>(view.get())) return true;
        return false;
    }

    // Captured when the fixture is built, from the clock the base fixture provides.
    platform::Duration origin = clock.now();
    bool inSDK = false;
    std::vector<std::string> pages;
    std::vector<double> loginFinAt;
    std::vector<std::string> logoutMessages;
    platform::ObserverToken gameLogins, logouts;
};

// Message 1 has rate 1 and message 2 has rate 2; with both due, message 1 shows first.
TEST_F(TipsSequenceTest, AnOperatorMessageStaysSlidesOutAndTheNextComesAfterTheBlankPeriod) {
    store({message(1, 0, 1, 1), message(2, 0, 2, 2)});
    sequencer()->startshowTipsWithType(0);
    EXPECT_EQ(shownMessage(), 1);
    const auto banner = sequencer()->tipsController()->tipsViewShowing();
    EXPECT_FALSE(KXSharedInstance::sharedIns().windowTips()->isHidden());
    EXPECT_EQ(KXSharedInstance::sharedIns().windowTips()->frame(), platform::ui::Rect(0, 0, 320, 50));
    // It slides in from just above the window while it fades in.
    EXPECT_EQ(banner->frame(), platform::ui::Rect(0, -50, 320, 50));
    EXPECT_EQ(banner->alpha(), 0);
    runTo(0.155);  // half way
    // The slide-in lasts about 0.31 s. At 0.155 s the banner is at y -25 of its starting -50, and
    // its alpha is 0.475, half of the final 0.95.
    EXPECT_NEAR(banner->frame().y(), -25, 0.01);
    EXPECT_NEAR(banner->alpha(), 0.475, 0.001);
    runTo(0.35);
    EXPECT_EQ(banner->frame(), platform::ui::Rect(0, 0, 320, 50));
    EXPECT_DOUBLE_EQ(banner->alpha(), 0.95);
    // The stay ends at 3.8 s, which is the sum noted two lines below, so at 3.79 the rate-1
    // message is still stored.
    runTo(3.79);
    EXPECT_TRUE(KXTipsDao::tipsDao()->isExist(1, "1001"));
    runTo(3.81);  // 50 x 0.04 + 1.8: shown once, so deleted
    EXPECT_FALSE(KXTipsDao::tipsDao()->isExist(1, "1001"));
    // It slides out as it fades, and is seen doing so.
    runTo(3.955);
    EXPECT_NEAR(banner->frame().y(), -25, 1);
    EXPECT_NEAR(banner->alpha(), 0.475, 0.06);
    EXPECT_TRUE(bannerInWindow());
    // The slide-out also takes about 0.31 s, from 3.8 to about 4.11. After that the view is
    // removed and the tips window is hidden.
    runTo(4.09);
    EXPECT_TRUE(bannerInWindow());
    EXPECT_LT(banner->frame().y(), -45);
    runTo(4.11);
    EXPECT_FALSE(bannerInWindow());
    EXPECT_TRUE(KXSharedInstance::sharedIns().windowTips()->isHidden());
    // The blank period is counted from 3.8 s. With no client setting, message 2 is due at about
    // 63.8, between these two checks, which is 60 s later.
    runTo(63.7);
    EXPECT_EQ(shownMessage(), -1);
    runTo(63.9);
    EXPECT_EQ(shownMessage(), 2);
    // Shown more than once: marked, kept; then nothing is left and the chain ends quietly.
    runTo(67.8);
    // Message 2 stayed from about 63.8 to 67.6 s. The query for displayed rows (third argument 1)
    // finds it kept and marked.
    const auto kept = KXTipsDao::tipsDao()->getTips("1001", 0, 1, kStart + 68'000, "asc", "", 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
    // By 200 s a further blank period has passed, and no undisplayed tip is left to show.
    runTo(200);
    EXPECT_EQ(shownMessage(), -1);
}

TEST_F(TipsSequenceTest, ABannerReplacedDuringItsSlideIsGoneAtOnceAndStaysGone) {
    store({message(1, 0, 2, 1)});
    sequencer()->startshowTipsWithType(0);
    const auto banner = sequencer()->tipsController()->tipsViewShowing();
    runTo(0.1);
    // hiddenTips at 0.1 s, about a third of the way into the slide-in, removes the banner at once.
    sequencer()->hiddenTips();
    EXPECT_FALSE(bannerInWindow());
    EXPECT_TRUE(KXSharedInstance::sharedIns().windowTips()->isHidden());
    // The slide-in it was in the middle of does not bring it back.
    runTo(1);
    EXPECT_EQ(banner->frame(), platform::ui::Rect(0, -50, 320, 50));
    EXPECT_EQ(banner->alpha(), 0);
}

TEST_F(TipsSequenceTest, ClosingABannerStillBringsTheNextOne) {
    // The blank period is set to 10 s, so the next banner should come about 10 s after the close
    // at 1 s.
    KXSharedInstance::sharedIns().setClientConfig({{"tipsShowBlankPeriod", 10}});
    store({message(1, 0, 2, 1), message(2, 0, 2, 2)});
    sequencer()->startshowTipsWithType(0);
    runTo(1);
    // A tap at x 310, near the right end of the 320-wide banner, is taken as a close.
    Application::shared().inject(platform::ui::TouchPhase::Began, {310, 20});
    Application::shared().inject(platform::ui::TouchPhase::Ended, {310, 20});
    runTo(1.5);
    EXPECT_FALSE(KXTipsDao::tipsDao()->isExist(1, "1001"));  // closed: deleted whatever its rate
    EXPECT_FALSE(bannerInWindow());
    runTo(10.9);
    EXPECT_EQ(shownMessage(), -1);
    // Due at about 11 s: the close at 1 s plus the 10 s blank period.
    runTo(11.1);
    EXPECT_EQ(shownMessage(), 2);
}

TEST_F(TipsSequenceTest, ATappedLinkWaitsForItsPageToClose) {
    // Message 5's link has a {tipsMsgId} placeholder, which is filled with 5 when the page is
    // presented.
    store({message(5, 0, 2, 0, "https://game.example.com/news?id={tipsMsgId}&from=tips"), message(6, 0, 2, 1)});
    sequencer()->startshowTipsWithType(0);
    runTo(0.5);
    // A tap at x 100 hits the banner's body and opens its link.
    Application::shared().inject(platform::ui::TouchPhase::Began, {100, 20});
    Application::shared().inject(platform::ui::TouchPhase::Ended, {100, 20});
    runTo(1);
    EXPECT_EQ(pages, std::vector<std::string>{"present https://game.example.com/news?id=5&from=tips"});
    EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), KXSharedInstance::kNodeTipsLink);
    // While the link is tapped, the chain waits and the tips window stays hidden.
    EXPECT_TRUE(sequencer()->tipsController()->isTappedTips());
    EXPECT_TRUE(KXSharedInstance::sharedIns().windowTips()->isHidden());

    auto& center = platform::NotificationCenter::defaultCenter();
    // The same page with a fragment added still counts as the link's page, so the chain keeps
    // waiting past 100 s, well beyond the blank period.
    center.post(KXTipsController::kUrlChange, std::string("https://game.example.com/news?id=5&from=tips#top"));
    runTo(100);
    EXPECT_TRUE(sequencer()->tipsController()->isTappedTips());
    EXPECT_EQ(shownMessage(), -1);
    // A page that does not match ends the wait at 100 s. Message 6 then follows after the 60 s
    // blank period, at about 160 s.
    center.post(KXTipsController::kUrlChange, std::string("https://game.example.com/shop"));
    EXPECT_FALSE(sequencer()->tipsController()->isTappedTips());
    runTo(159.9);
    EXPECT_EQ(shownMessage(), -1);
    runTo(160.1);
    EXPECT_EQ(shownMessage(), 6);
}

TEST_F(TipsSequenceTest, LinkPatternsMatchTheirLiteralPiecesInOrder) {
    struct Case {
        std::string page, link;
        bool same;
    };
    // A page may carry more than the link, such as a fragment or a longer path, but it must
    // contain each literal piece of the link in order. The second case fails because the page
    // lacks the link's "&x=1".
    for (const Case& c : {
             Case{"https://a.example.com/p?id=7&x=1#top", "https://a.example.com/p?id=7&x=1", true},
             Case{"https://a.example.com/p?id=7", "https://a.example.com/p?id=7&x=1", false},
             Case{"https://a.example.com/pXid=7", "https://a.example.com/p?id=7", false},  // "?" is literal
             Case{"https://a.example.com/aXb", "https://a.example.com/a.b", false},        // so is "."
             Case{"https://a.example.com/a.b", "https://a.example.com/a.b", true},
             Case{"file:///root/ui/p/news/index.html", "file://news/index.html", true},
             Case{"https://a.example.com/news/index.html", "file://news/index.html", false},
             Case{"https://a.example.com/x", "https://b.example.com/x", false},
         })
        EXPECT_EQ(KXTipsController::isSameUrl(c.page, c.link), c.same) << c.page << " ~ " << c.link;
}

TEST_F(TipsSequenceTest, AnAutomaticLoginsResultWaitsForTheLoggingInBanner) {
    // Each case gives the login time, whether changing account is allowed, the client config, and
    // the seconds at which the game is told of the login.
    struct Case {
        double loginAt;
        bool allowChangeAccount;
        nlohmann::json config;
        std::vector<double> postedAt;
    };
    // With no setting, the result is held until 3 s after the logging-in banner appeared: a login
    // at 1 s is posted at 3, and one at 5 s is posted at once. loginTipsShowTime 0 and 2 change
    // the hold to 0 and 2 s. With account change allowed, nothing is posted within 5.5 s.
    for (const Case& c : {Case{1, false, nullptr, {3}}, Case{5, false, nullptr, {5}},
                          Case{1, false, {{"loginTipsShowTime", 0}}, {1}},
                          Case{1, false, {{"loginTipsShowTime", 2}}, {2}}, Case{1, true, nullptr, {}}}) {
        SCOPED_TRACE(c.loginAt);
        // Each case resets the sequencer and moves origin to now, so times are measured from this
        // case's banner.
        KXTipsShowController::resetForTesting();
        KXSharedInstance::sharedIns().setClientConfig(c.config);
        VIDuvuVez::defaultSDK().setAllowChangeAccount(c.allowChangeAccount);
        origin = clock.now();
        loginFinAt.clear();
        sequencer()->startShowLoginingTips();
        const auto banner = sequencer()->tipsController()->tipsViewShowing();
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->contentLabel()->text(), "Alice, 登录中...");
        // The logging-in banner hides its button exactly when changing account is allowed; the
        // welcome banner below does the opposite.
        EXPECT_EQ(banner->button()->isHidden(), c.allowChangeAccount);
        runTo(c.loginAt);
        sequencer()->setResult(KXResult::resultWithIsSuccess(true, "ok"));
        sequencer()->loginFinished();
        runTo(c.loginAt + 0.01);
        // Steps of 0.25 s up to 5.5 s after origin, at most 20 of them, so that a held result has
        // time to be posted.
        for (int i = 0; i < 20 && clock.now() - origin < platform::fromSeconds(5.5); ++i)
            runTo(seconds() + 0.25);
        EXPECT_EQ(loginFinAt, c.postedAt);
        // The same banner now welcomes back, for 3 s from the switch.
        EXPECT_EQ(sequencer()->tipsController()->tipsViewShowing(), banner);
        EXPECT_EQ(banner->contentLabel()->text(), "Alice, 欢迎回来");
        EXPECT_EQ(banner->duration(), 3);
        EXPECT_EQ(banner->button()->isHidden(), !c.allowChangeAccount);
    }
}

TEST_F(TipsSequenceTest, AfterTheWelcomeTheFetchLeadsIntoTheChain) {
    // The server will answer the tips list with one operator message, id 31 with rate 1.
    server.setTipsMessages({{{"msgId", 31}, {"content", "运营"}, {"contentUrl", ""}, {"priority", 1}, {"msgRate", 1},
                             {"displayTime", 2}, {"startTime", kStart - 1000}, {"endTime", kStart + 3'600'000},
                             {"msgType", 0}}});
    sequencer()->loginFinished();  // a login through the pages: welcome at once
    const auto welcome = sequencer()->tipsController();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->tipsType(), KXWelcomeTipsController::kWelcomeBack);
    // Without a logging-in banner there is no held result, so no login-finished notification
    // reaches the game here.
    EXPECT_TRUE(loginFinAt.empty());
    runTo(0.1);
    // The fetch is sent within 0.1 s, and its message is stored for user 1001.
    EXPECT_EQ(server.envelopes("msg.tips.list").size(), 1u);
    EXPECT_TRUE(KXTipsDao::tipsDao()->isExist(31, "1001"));
    // Password not random, no protection due: 2 and 3 hand on, the operator message shows.
    runTo(4.95);
    EXPECT_EQ(shownMessage(), -1);
    // The operator banner follows about 5 s after the welcome came up.
    runTo(5.05);
    EXPECT_EQ(shownMessage(), 31);
    EXPECT_EQ(sequencer()->tipsController()->tipsType(), 0);
}

TEST_F(TipsSequenceTest, ALogoutDuringTheFetchLeavesNoBannerBehind) {
    // getTipsInfoTime 2 delays the fetch to 2 s, and the scripted reply makes the list request
    // fail with code 11.
    KXSharedInstance::sharedIns().setClientConfig({{"getTipsInfoTime", 2}});
    store({message(1, 0)});
    server.script("msg.tips.list", SdkReply::failure(11, "sid"));
    // The silent re-login's answer arrives in a nested pass of the fetch: log out there.
    platform::ObserverToken logoutDuringFetch = platform::NotificationCenter::defaultCenter().addObserver(
        "kx_notification_name_login_fin", [](const platform::Notification&) { sequencer()->hiddenLoginTips(); });
    sequencer()->loginFinished();
    runTo(1.9);
    EXPECT_TRUE(server.envelopes("msg.tips.list").empty());
    runTo(2.1);
    // By 2.1 s two list requests have reached the server.
    EXPECT_EQ(server.envelopes("msg.tips.list").size(), 2u);
    // hiddenLoginTips, called in the nested pass, leaves no controller, and nothing brings one
    // back up to 120 s.
    EXPECT_EQ(sequencer()->tipsController(), nullptr);
    runTo(120);
    EXPECT_EQ(sequencer()->tipsController(), nullptr);
    EXPECT_FALSE(bannerInWindow());
}

TEST_F(TipsSequenceTest, TheCancelButtonsLogOut) {
    sequencer()->startShowLoginingTips();
    runTo(0.5);
    // A tap at x 240 hits the banner's button. On the logging-in banner it presents the login
    // entry page and then cancels the login.
    Application::shared().inject(platform::ui::TouchPhase::Began, {240, 20});
    Application::shared().inject(platform::ui::TouchPhase::Ended, {240, 20});
    runTo(1);
    EXPECT_EQ(pages, (std::vector<std::string>{"present login/index.html", "cancel login"}));
    // Cancelling also signs the user out: no sid, no user model, and automatic login turned off.
    EXPECT_EQ(KXSharedInstance::sharedIns().sid(), "");
    EXPECT_FALSE(KXSharedInstance::sharedIns().userModel());
    EXPECT_FALSE(KXLoginUtil::isAutoLoginSDK());
    EXPECT_FALSE(bannerInWindow());
    // The login finishing after the cancel brings nothing; the pending fetch finds no user.
    runTo(10);
    EXPECT_TRUE(loginFinAt.empty());

    // With account change allowed, the welcome banner shows its button. Tapping it logs out, and
    // the logout notification's message is recorded.
    VIDuvuVez::defaultSDK().setAllowChangeAccount(true);
    sequencer()->startshowTipsWithType(KXWelcomeTipsController::kWelcomeBack);
    runTo(10.5);
    Application::shared().inject(platform::ui::TouchPhase::Began, {240, 20});
    Application::shared().inject(platform::ui::TouchPhase::Ended, {240, 20});
    runTo(11);
    EXPECT_EQ(logoutMessages, std::vector<std::string>{"注销成功"});
}

TEST_F(TipsSequenceTest, AccountProtectionAsksForTheRiskLevel) {
    const std::string due = R"({"subType":1})";
    // At each risk level the security state is queried 4 - risk times: once at risk 3 and twice at
    // risk 2.
    for (int risk : {3, 2}) {
        SCOPED_TRACE(risk);
        KXTipsShowController::resetForTesting();
        KXTipsDao::tipsDao()->clearTableData();
        store({message(40 + risk, 3, 2, 0, "https://a.example.com/bind?s={source}", due)});
        // Sets the stored login-at record for 1001 with these arguments; the checks below see
        // whether it survives.
        KXLoginUtil::setTipsLoginAtWithArray(nlohmann::json{0, 4}, "1001", 3, 1);
        server.setRisk(risk);
        sequencer()->startshowTipsWithType(3);
        auto controller = std::static_pointer_cast<KXSecureTipsController>(sequencer()->tipsController());
        ASSERT_TRUE(controller->secureMode());
        ASSERT_TRUE(pumpUntil([&] { return server.envelopes("kxid.account.querySecureState").size() == size_t(4 - risk); }));
        // At risk 3 the protection banner, message 43, is shown and the record is kept. At risk 2
        // the controller hands on at once to an operator one, and the record is gone.
        ASSERT_TRUE(pumpUntil([&] { return risk == 3 ? shownMessage() == 43 : sequencer()->tipsController() != controller; }));
        if (risk == 3) {
            EXPECT_TRUE(KXLoginUtil::TipsLoginAtWithKxid("1001", 3, 1));
        } else {
            EXPECT_FALSE(KXLoginUtil::TipsLoginAtWithKxid("1001", 3, 1));
            EXPECT_EQ(sequencer()->tipsController()->tipsType(), 0);  // handed on at once
        }
    }
}

// Names of up to 14 characters are kept; longer ones become their first 13 characters plus "...".
// Characters are counted, not bytes: 15 four-byte emoji give 13 emoji plus the dots, and 14
// Chinese characters are kept whole.
TEST(TipsWelcomeNameTest, LongNamesAreShortenedInCharacters) {
    EXPECT_EQ(KXWelcomeTipsController::displayName("fourteen chars"), "fourteen chars");
    EXPECT_EQ(KXWelcomeTipsController::displayName("fifteen chars!!"), "fifteen chars...");
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string long15;
    for (int i = 0; i < 15; ++i)
        long15 += emoji;
    std::string first13;
    for (int i = 0; i < 13; ++i)
        first13 += emoji;
    EXPECT_EQ(KXWelcomeTipsController::displayName(long15), first13 + "...");
    EXPECT_EQ(KXWelcomeTipsController::displayName("欢迎欢迎欢迎欢迎欢迎欢迎欢迎"), "欢迎欢迎欢迎欢迎欢迎欢迎欢迎");
}

}  // namespace
