// The tips fetch and the account-protection query against the fake SDK server: what is
// stored, the table's preparation for a new login, the request counts of retries and of the
// silent re-login after status 11, and the secure-state answer.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/tips/KXSecureStateController.h"
#include "sdk/tips/KXTipsDao.h"
#include "sdk/tips/KXTipsPageHooks.h"
#include "sdk/tips/KXTipsUpdateController.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

using fixtures::SdkReply;

// Messages run from kNow - 1000 to kNow + 60000, so each one is current when queried at kNow.
constexpr int64_t kNow = platform::VirtualClock::kDefaultStartWallMillis;

// priority and endTime are sent as text, to check they are stored by their numeric value; ex is
// passed on as given, null included.
nlohmann::json message(int msgId, int msgType, nlohmann::json ex = nullptr) {
    return {{"msgId", msgId},         {"content", "msg " + std::to_string(msgId)},
            {"contentUrl", "http://x"}, {"priority", "2"},
            {"msgRate", 1},           {"displayTime", "0"},
            {"startTime", kNow - 1000}, {"endTime", std::to_string(kNow + 60'000)},
            {"msgType", msgType},     {"ex", std::move(ex)}};
}

// A logged-in alice (kxid 1001, sid SID-OLD) and page hooks that only record the URLs the SDK asks
// to load.
class TipsFetchTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        KXSharedInstance& shared = KXSharedInstance::sharedIns();
        shared.setMsgHost(server.url("/msg"));
        shared.setKxidHost(server.url("/kxid"));
        server.addAccount("alice", "pw1", "1001");
        KXUserModel user("alice", "pw1");
        user.kxid = "1001";
        shared.setUserModel(user);
        shared.setSid("SID-OLD");
        KXTipsPageHooks pages;
        pages.loadURLInSDKPage = [this](const std::string& url) { loaded.push_back(url); };
        pages.loginEntryURL = [] { return std::string("file:///ui/login/index.html"); };
        KXTipsPageHooks::install(pages);
    }
    void TearDown() override {
        KXTipsPageHooks::install({});
        SdkServerTest::TearDown();
    }
    // The msgIds stored for kxid 1001 with this kind and shown flag, as queried at kNow; empty
    // when the query gives no list.
    std::vector<int32_t> stored(int32_t kind, int32_t shown = 0) {
        std::vector<int32_t> ids;
        if (auto tips = KXTipsDao::tipsDao()->getTips("1001", kind, shown, kNow, "asc", "", 0))
            for (const KXTipsModel& t : *tips)
                ids.push_back(t.msgId);
        return ids;
    }
    size_t fetchRequests() { return server.envelopes("msg.tips.list").size(); }

    std::vector<std::string> loaded;
};

// Both msgType 3 messages carry "at" [3,1] and are stored under kind 3, which the lookup for 3 and
// 1 returns as [1, 3]; the plain message is kind 0, and a lookup with nothing stored returns
// nothing.
TEST_F(TipsFetchTest, MessagesAreStoredWithTheirDueLoginCounts) {
    server.setTipsMessages({message(1, 3, R"({"at":[3,1],"subType":1})"), message(2, 3, R"({"at":[3,1],"subType":1})"),
                            message(3, 0, nullptr)});
    auto fetch = std::make_shared<KXTipsUpdateController>(7);
    EXPECT_TRUE(fetch->updateTipsSyc());
    EXPECT_EQ(fetch->controllerId(), 7);
    ASSERT_EQ(fetchRequests(), 1u);
    EXPECT_EQ(server.envelopes("msg.tips.list")[0].data, (nlohmann::json{{"sid", "SID-OLD"}}));
    EXPECT_EQ(server.envelopes("msg.tips.list")[0].path, "/msg");

    EXPECT_EQ(stored(3), (std::vector<int32_t>{1, 2}));
    const std::vector<KXTipsModel> operatorTips = *KXTipsDao::tipsDao()->getTips("1001", 0, 0, kNow, "asc", "", 0);
    ASSERT_EQ(operatorTips.size(), 1u);
    EXPECT_EQ(operatorTips[0].priority, 2);  // numeric text read by its value
    EXPECT_EQ(operatorTips[0].endTime, kNow + 60'000);
    EXPECT_EQ(operatorTips[0].extend, "");  // "ex" null: no extension
    EXPECT_EQ(KXLoginUtil::TipsLoginAtWithKxid("1001", 3, 1), (nlohmann::json{1, 3}));
    EXPECT_FALSE(KXLoginUtil::TipsLoginAtWithKxid("1001", 0, 0));
}

// Before storing new messages the table is prepared: the row filed under the account name "alice"
// is moved to kxid 1001, the row whose end time is kNow is deleted, and the row marked shown is
// unmarked, so rows 1 and 3 are found with shown 0.
TEST_F(TipsFetchTest, PreparationRewritesAccountsDropsExpiredRowsAndUnmarksShownOnes) {
    auto dao = KXTipsDao::tipsDao();
    ASSERT_TRUE(dao->addTips({KXTipsModel(1, "alice", "under the account", "", 0, 2, 0, 1, kNow - 10, kNow + 10, 0, ""),
                              KXTipsModel(2, "1001", "expired", "", 0, 2, 0, 0, kNow - 10, kNow, 0, ""),
                              KXTipsModel(3, "1001", "shown last login", "", 0, 2, 0, 1, kNow - 10, kNow + 10, 0, "")}));
    server.script("msg.tips.list", SdkReply::success({{"nothing", true}}));
    std::make_shared<KXTipsUpdateController>(1)->updateTipsSyc();
    EXPECT_EQ(fetchRequests(), 1u);  // a reply without "msgs" is not retried
    EXPECT_EQ(stored(0), (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(KXTipsDao::tipsDao()->isExist(2, "1001"));
}

// Each failure uses one request, up to three; status 11 costs one login and one retry; a success
// without a dictionary is not retried; with no sid nothing is sent.
TEST_F(TipsFetchTest, RequestCountsOfFailuresAndOfTheSilentRelogin) {
    struct Case {
        const char* name;
        std::vector<SdkReply> replies;
        bool hasSid;
        size_t requests;
        size_t logins;
        bool storesMessage;
    };
    const std::vector<Case> cases = {
        {"three failures", {SdkReply::failure(5, "x"), SdkReply::garbage(), SdkReply::httpError()}, true, 3, 0, false},
        {"session gone, re-login, messages", {SdkReply::failure(11, "sid")}, true, 2, 1, true},
        {"success without a dictionary", {SdkReply::success("text")}, true, 1, 0, false},
        {"no session", {}, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setTipsMessages({message(9, 0)});
        KXTipsDao::tipsDao()->clearTableData();
        KXSharedInstance::sharedIns().setSid(c.hasSid ? "SID-OLD" : "");
        const size_t before = fetchRequests();
        const size_t loginsBefore = server.envelopes("kxid.user.login").size();
        for (const SdkReply& reply : c.replies)
            server.script("msg.tips.list", reply);
        std::make_shared<KXTipsUpdateController>(1)->updateTipsSyc();
        EXPECT_EQ(fetchRequests() - before, c.requests);
        EXPECT_EQ(server.envelopes("kxid.user.login").size() - loginsBefore, c.logins);
        EXPECT_EQ(stored(0), c.storesMessage ? std::vector<int32_t>{9} : std::vector<int32_t>{});
    }
    // The re-login's new session went into the second request.
    const auto envelopes = server.envelopes("msg.tips.list");
    // Index 4: the three failed requests are 0 to 2 and the session case's first request is 3, so
    // 4 is its retry, carrying the sid from the re-login.
    EXPECT_EQ(envelopes[4].data["sid"], "SID-1001-1");
}

// With a wrong password each of the three status-11 replies leads to a failed re-login, a failure
// notification on this controller and a load of the login entry page.
TEST_F(TipsFetchTest, AFailedReloginSendsThePlayerToTheLoginPage) {
    KXUserModel wrong("alice", "bad");
    wrong.kxid = "1001";
    KXSharedInstance::sharedIns().setUserModel(wrong);
    for (int i = 0; i < 3; ++i)
        server.script("msg.tips.list", SdkReply::failure(11, "sid"));
    auto fetch = std::make_shared<KXTipsUpdateController>(1);
    std::vector<KXResponseModelPtr> heard;
    platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        KXTipsUpdateController::kNotificationName,
        [&](const platform::Notification& n) { heard.push_back(*n.objectAs<KXResponseModelPtr>()); }, fetch.get());
    fetch->updateTipsSyc();
    EXPECT_EQ(fetchRequests(), 3u);
    EXPECT_EQ(server.envelopes("kxid.user.login").size(), 3u);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0]->statusCode(), KXResponseModel::failReloginResponse()->statusCode());
    EXPECT_EQ(KXSharedInstance::sharedIns().currShowNodeType(), KXSharedInstance::kNodeLogin);
    EXPECT_EQ(loaded, std::vector<std::string>(3, "file:///ui/login/index.html"));
}

// The wait for the login is cut off at kReloginWaitLimit on the virtual clock; the fetch then
// tries once more, stores message 4, and loads the login page once.
TEST_F(TipsFetchTest, TheReloginWaitIsBounded) {
    // An account the login controller cannot log in: it never reports.
    KXUserModel odd("alice", "pw1", 3);
    odd.kxid = "1001";
    KXSharedInstance::sharedIns().setUserModel(odd);
    server.script("msg.tips.list", SdkReply::failure(11, "sid"));
    server.setTipsMessages({message(4, 0)});
    const platform::Duration start = clock.now();
    std::make_shared<KXTipsUpdateController>(1)->updateTipsSyc();
    EXPECT_EQ(clock.now() - start, std::chrono::duration_cast<platform::Duration>(KXTipsUpdateController::kReloginWaitLimit));
    EXPECT_EQ(fetchRequests(), 2u);
    EXPECT_EQ(stored(0), std::vector<int32_t>{4});
    EXPECT_EQ(loaded.size(), 1u);  // counted as a failed re-login
}

// The answer is posted on failure as well as on success, while an empty sid sends no request and
// posts nothing, even after a second of pumping.
TEST_F(TipsFetchTest, TheSecureStateIsPostedForFailuresToo) {
    struct Listener {
        std::vector<KXResponseModelPtr> heard;
        void on(const platform::Notification& n) { heard.push_back(*n.objectAs<KXResponseModelPtr>()); }
    };
    auto listener = std::make_shared<Listener>();
    auto query = std::make_shared<KXSecureStateController>();
    query->addOwnNotificationObserverWithTarget(listener, &Listener::on);

    server.setRisk(3);
    query->getSecureState();
    ASSERT_TRUE(pumpUntil([&] { return listener->heard.size() == 1; }));
    EXPECT_EQ(listener->heard[0]->data()["risk"], 3);
    EXPECT_EQ(server.envelopes("kxid.account.querySecureState")[0].path, "/kxid");

    server.script("kxid.account.querySecureState", SdkReply::failure(5, "no"));
    query->getSecureState();
    ASSERT_TRUE(pumpUntil([&] { return listener->heard.size() == 2; }));
    EXPECT_FALSE(listener->heard[1]->isSuccess());

    KXSharedInstance::sharedIns().setSid("");
    query->getSecureState();
    platform::RunLoop::main().runFor(std::chrono::seconds(1));
    EXPECT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(server.envelopes("kxid.account.querySecureState").size(), 2u);
}

}  // namespace
