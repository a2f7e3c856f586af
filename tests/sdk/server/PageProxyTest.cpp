// The page service proxy against the fake server: the session id put into a page's call, the
// notification named after the callback id, and the one re-login of an expired session.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXLoginController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXTransitController.h"
#include "sdk/core/KXWebHooks.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

using fixtures::SdkReply;

// Before each test, points the kxid and proxy hosts at the fake server and counts login-page
// hooks. It also registers alice and answers game.role.list with roles r1, echoing the request's
// what field back as asked.
class PageProxyTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        KXSharedInstance::sharedIns().setKxidHost(server.url("/kxid"));
        KXSharedInstance::sharedIns().setProxyHost(server.url("/proxy"));
        // The hook fires when the SDK shows the login page. Counting the calls lets tests check
        // when a failed re-login brings that page up.
        KXWebHooks::install({[this] { ++loginPagesShown; }});
        server.addAccount("alice", "pw1", "1001");
        server.setHandler("game.role.list", [](const fixtures::SdkEnvelope& e) {
            return SdkReply::success({{"roles", {"r1"}}, {"asked", e.data.value("what", "")}});
        });
    }
    void TearDown() override {
        // Emptying the hooks after each test stops the lambda that captured this from being called
        // once the fixture is gone.
        KXWebHooks::install({});
        SdkServerTest::TearDown();
    }

    // Runs one call to its end; what its notification carried.
    std::optional<KXTransitController::TransitFinish> call(const std::string& callbackId, const nlohmann::json& data,
                                                           const std::string& service = "game.role.list") {
        // Each call gets a fresh transit controller, subscribes to the notification named after
        // its callback id, then posts and pumps until the finish arrives. The optional is empty on
        // a timeout.
        auto transit = std::make_shared<KXTransitController>();
        transit->setCallbackId(callbackId);
        std::optional<KXTransitController::TransitFinish> finish;
        // The observer is added before postData, so a finish posted during the call is still
        // caught.
        platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
            transit->notificationName(), [&](const platform::Notification& n) {
                if (auto* f = n.objectAs<KXTransitController::TransitFinish>()) finish = *f;
            });
        transit->postData(data, service);
        EXPECT_TRUE(pumpUntil([&] { return finish.has_value(); }));
        return finish;
    }
    // Logs alice in through a separate login controller and waits until the shared instance holds
    // a session. After this, the current sid is SID-1001-1.
    void logIn() {
        auto login = std::make_shared<KXLoginController>();
        login->loginWithUserModel(KXUserModel("alice", "pw1"));
        ASSERT_TRUE(pumpUntil([] { return !KXSharedInstance::sharedIns().sid().empty(); }));
    }

    int loginPagesShown = 0;
};

TEST_F(PageProxyTest, CallsGoToTheProxyWithTheCurrentSession) {
    auto transit = std::make_shared<KXTransitController>();
    // The notification name is a fixed prefix with the callback id appended directly, with no
    // separator.
    EXPECT_EQ(transit->notificationName(), "kx_notification_name_transit_fin");
    transit->setCallbackId("cb7");
    EXPECT_EQ(transit->notificationName(), "kx_notification_name_transit_fin" "cb7");

    // Without a session the page's own "sid" goes out as it is.
    auto plain = call("cb1", {{"what", "all"}, {"sid", "PAGE-SID"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->callbackId, "cb1");
    ASSERT_TRUE(plain->response->isSuccess());
    EXPECT_EQ(plain->response->data()["asked"], "all");
    // Calls go to the proxy path, and with no session the page's data, its own sid included, is
    // sent exactly as given.
    const auto first = server.envelopes("game.role.list")[0];
    EXPECT_EQ(first.path, "/proxy");
    EXPECT_EQ(first.data, (nlohmann::json{{"what", "all"}, {"sid", "PAGE-SID"}}));

    logIn();
    ASSERT_TRUE(call("cb2", {{"what", "all"}, {"sid", "PAGE-SID"}}));
    // Once logged in, the page's sid is replaced by the current session.
    EXPECT_EQ(server.envelopes("game.role.list")[1].data["sid"], "SID-1001-1");

    // Failures other than an expired session reach the page unchanged.
    server.script("game.role.list", SdkReply::failure(42, "no roles"));
    // A failure whose status is not the expired-session one reaches the page with its status and
    // text unchanged.
    auto refused = call("cb3", nlohmann::json::object());
    EXPECT_EQ(refused->response->statusCode(), 42);
    EXPECT_EQ(refused->response->message(), "no roles");
    // An unreadable reply is reported to the page with the SDK's fixed busy-network text.
    server.script("game.role.list", SdkReply::garbage());
    EXPECT_EQ(call("cb4", nlohmann::json::object())->response->message(), "网络繁忙，请稍候重试");
    // None of these failures showed the login page.
    EXPECT_EQ(loginPagesShown, 0);
}

TEST_F(PageProxyTest, AnExpiredSessionLogsInAgainAtMostOnce) {
    logIn();
    // Status 11 marks the session as expired here. The proxy logs in once more, which is the
    // second login envelope, and retries with the new session SID-1001-2.
    server.script("game.role.list", SdkReply::failure(11, "expired"));
    auto renewed = call("cb1", nlohmann::json::object());
    ASSERT_TRUE(renewed->response->isSuccess());
    EXPECT_EQ(server.envelopes("kxid.user.login").size(), 2u);
    EXPECT_EQ(server.envelopes("game.role.list")[1].data["sid"], "SID-1001-2");

    // Two scripted replies are used in turn by the call and by its retry. When the retry is also
    // expired, no third login is made: three logins and four role calls in all, and the page gets
    // the expired-login text.
    server.script("game.role.list", SdkReply::failure(11, "expired"));
    server.script("game.role.list", SdkReply::failure(11, "expired"));
    auto twice = call("cb2", nlohmann::json::object());
    EXPECT_EQ(twice->response->message(), "用户登录状态已失效，请重新登录");
    EXPECT_EQ(server.envelopes("kxid.user.login").size(), 3u);
    EXPECT_EQ(server.envelopes("game.role.list").size(), 4u);
}

TEST_F(PageProxyTest, AFailedReloginShowsTheLoginPageOnlyOnPayAndUserCentre) {
    logIn();
    // Changing alice's password on the server makes every re-login in the loop fail.
    server.addAccount("alice", "changed-elsewhere", "1001");
    const std::pair<int32_t, int> cases[] = {
        {KXSharedInstance::kNodePay, 1},
        {KXSharedInstance::kNodeUserCenter, 1},
        {KXSharedInstance::kNodeLogin, 0},
        {KXSharedInstance::kNodeNone, 0},
    };
    // Only the pay and user-centre nodes bring up the login page after the re-login fails. The
    // login node and no node show nothing, although each case still fails with the expired-login
    // text.
    for (const auto& [node, shown] : cases) {
        KXSharedInstance::sharedIns().setCurrShowNodeType(node);
        // Reset for each case, so shown counts only this case's page.
        loginPagesShown = 0;
        server.script("game.role.list", SdkReply::failure(11, "expired"));
        auto failed = call("cb9", nlohmann::json::object());
        ASSERT_TRUE(failed) << node;
        EXPECT_FALSE(failed->response->isSuccess()) << node;
        EXPECT_EQ(failed->response->message(), "用户登录状态已失效，请重新登录") << node;
        EXPECT_EQ(loginPagesShown, shown) << node;
    }
}

}  // namespace
