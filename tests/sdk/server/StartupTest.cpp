// Start-up against the fake server: device token, configuration spread into the shared
// state, the account history imported into an empty table, logs cleaned and uploaded, and the
// one "kxg_sdk_msg_init_fin" the game gets, also when a step fails.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXInitController.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXSiController.h"
#include "sdk/core/KXUserDao.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace {

using fixtures::SdkReply;

// Collects every "kxg_sdk_msg_init_fin" result in the order posted, so a test can tell one
// start-up's answer from the next by the length of `results`; the observer stays registered only
// while `finished` is held.
class StartupTest : public sdktest::SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        // Registered after the base SetUp, so the server, settings and hooks are in place before
        // any start-up can post; a notification whose object is not a KXResultPtr is still
        // counted, as nullptr.
        finished = platform::NotificationCenter::defaultCenter().addObserver(
            "kxg_sdk_msg_init_fin", [this](const platform::Notification& n) {
                const KXResultPtr* result = n.objectAs<KXResultPtr>();
                results.push_back(result ? *result : nullptr);
            });
    }
    void TearDown() override {
        // Waits for a log upload still running before the base TearDown stops the server and
        // clears settings and hooks, so the upload does not outlive what it talks to.
        pumpUntil([] { return !KXLogController::isUploading(); });
        SdkServerTest::TearDown();
    }
    // Returns the first result posted after this call, or nullptr when none arrives before the
    // give-up time; EXPECT rather than ASSERT lets the caller go on and check the null.
    KXResultPtr initAndWait() {
        const size_t before = results.size();
        init->sdkInit();
        EXPECT_TRUE(pumpUntil([&] { return results.size() > before; }));
        return results.size() > before ? results.back() : nullptr;
    }

    // One controller for the whole test, so a second sdkInit reaches the same object; the "answers
    // at once" check further down depends on that.
    std::shared_ptr<KXInitController> init = std::make_shared<KXInitController>();
    std::vector<KXResultPtr> results;
    platform::ObserverToken finished;
};

TEST_F(StartupTest, FirstStartFetchesTokenConfigurationAndHistory) {
    // Four history entries give three rows: the one with an empty kxid is dropped, and each later
    // entry is one second older than the one before, so 1003, 1002 and 1001 get t, t-1 and t-2.
    // The entry without a password is stored with an empty password, marked changed and not
    // random.
    server.setHistory(nlohmann::json::array({{{"kxid", 1003}, {"password", "r3"}},
                                             {{"kxid", 1002}},
                                             {{"kxid", ""}, {"password", "x"}},
                                             {{"kxid", 1001}, {"password", "r1"}}}));
    // An error log left from an earlier run, which should be uploaded, and a debug log old enough
    // to be deleted during start-up.
    std::ofstream(KXLogController::getLogFolderPathWithLogName("error") / "error_202311142200.log") << "old error\n";
    std::ofstream(KXLogController::getLogFolderPathWithLogName("debug") / "debug_2023100100.log") << "expired\n";
    // Starts the INIT timing, so the stat log gets the "`INIT`S`" and "INIT SUCCESS [" lines
    // checked below.
    KXLogController::statProcessLogStartTime("INIT");
    // The login time expected for the newest history entry; each older entry is one less.
    const int64_t t = 1700000000;

    KXResultPtr done = initAndWait();
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->isSuccess());
    // The old error log goes up on a thread of its own once the start-up has ended.
    ASSERT_TRUE(pumpUntil([] { return !KXLogController::isUploading(); }));
    // One request per step, in order: token, configuration, history, then the log upload.
    EXPECT_EQ(server.services(),
              (std::vector<std::string>{"si.apply", "system.config", "kxid.user.kxidHistory", "system.sdklog"}));
    const auto seen = server.envelopes();
    EXPECT_EQ(seen[0].path, "/cs/data/si/");
    EXPECT_EQ(seen[1].path, "/cs/data/host");
    // The configuration request carries the token from the first reply in its client part.
    EXPECT_EQ(seen[1].data, (nlohmann::json{{"debug", 0}}));
    EXPECT_EQ(seen[1].client["si"], "SI-TEST-0001");
    EXPECT_EQ(seen[2].path, "/kxid");
    EXPECT_EQ(KXSiController::si(), "SI-TEST-0001");

    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    EXPECT_TRUE(shared.havedInit());
    EXPECT_EQ(shared.kxidHost(), server.url("/kxid"));
    EXPECT_EQ(shared.proxyHost(), server.url("/proxy"));
    EXPECT_EQ(shared.updateHost(), server.url("/update"));
    EXPECT_EQ(shared.msgHost(), server.url("/msg"));
    EXPECT_EQ(shared.whiteList(), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(shared.logConfig()["upload"], 1);
    EXPECT_EQ(shared.clientConfig()["sendUserAliveInterval"], 60);
    EXPECT_EQ(shared.uiUpdateFreq(), 24);

    auto dao = KXUserDao::userDao();
    const std::vector<KXUserModel> rows = dao->userArrayOfAccountType(KXUserModel::kPlatformAccount);
    // Three rows, not four, because the entry with the empty kxid is skipped.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].account, "1003");
    EXPECT_EQ(rows[0].password, "r3");
    EXPECT_TRUE(rows[0].isRandomPassword);
    EXPECT_EQ(rows[0].lastLoginTime, t);
    EXPECT_EQ(rows[1].account, "1002");
    EXPECT_EQ(rows[1].password, "");
    EXPECT_TRUE(rows[1].isPasswordChanged);
    EXPECT_FALSE(rows[1].isRandomPassword);
    EXPECT_EQ(rows[1].lastLoginTime, t - 1);
    EXPECT_EQ(rows[2].account, "1001");
    EXPECT_EQ(rows[2].lastLoginTime, t - 2);
    EXPECT_EQ(KXLoginUtil::lastLoginAccount(), "1003");  // the newest

    // Logs: the expired file is gone, the old error file went up, and the run ends.
    EXPECT_FALSE(std::filesystem::exists(KXLogController::logRoot() / "debuglog" / "debug_2023100100.log"));
    const auto uploads = server.logUploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].text, "old error\n");
    EXPECT_EQ(uploads[0].logType, 1);
    const std::string stat = [] {
        std::ifstream in(KXLogController::getLogFilePathByLogName("stat"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(stat.find("`INIT`S`"), std::string::npos) << stat;
    EXPECT_NE(stat.find("INIT SUCCESS ["), std::string::npos);

    // Once done, start-up answers at once.
    KXResultPtr again = initAndWait();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isSuccess());
    EXPECT_EQ(server.envelopes().size(), 4u);  // the three and the log upload
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(StartupTest, FailedStepsEndStartUpWithTheFailureAndAllowAnotherTry) {
    // The failure reply is handed to the game as it came: same status code and message.
    server.script("si.apply", SdkReply::failure(5, "no token"));
    KXResultPtr noToken = initAndWait();
    ASSERT_TRUE(noToken);
    EXPECT_FALSE(noToken->isSuccess());
    EXPECT_EQ(noToken->statusCode(), 5);
    EXPECT_EQ(noToken->message(), "no token");

    // Restarted so the abort of this second run is timed and written to the stat log.
    KXLogController::statProcessLogStartTime("INIT");
    // The token from this run's si.apply is kept, so the retry asks only for the configuration
    // again: si.apply counts its first and second runs, system.config its second and third.
    server.script("system.config", SdkReply::failure(-1, "down"));
    KXResultPtr noConfig = initAndWait();
    ASSERT_TRUE(noConfig);
    EXPECT_EQ(noConfig->message(), "down");
    // A failed configuration step leaves the SDK marked as not initialised, which is what lets the
    // retry run the steps again.
    EXPECT_FALSE(KXSharedInstance::sharedIns().havedInit());
    std::ifstream in(KXLogController::getLogFilePathByLogName("stat"));
    const std::string stat(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(stat.find("`INIT`A`"), std::string::npos) << stat;
    EXPECT_NE(stat.find("INIT ABORT ["), std::string::npos);

    KXResultPtr retried = initAndWait();
    ASSERT_TRUE(retried);
    EXPECT_TRUE(retried->isSuccess());
    EXPECT_EQ(server.envelopes("si.apply").size(), 2u);
    EXPECT_EQ(server.envelopes("system.config").size(), 2u);
}

// A successful token reply with no token in it is not retried and does not stop start-up: one
// si.apply request and exactly one result.
TEST_F(StartupTest, ATokenReplyWithoutTokenGoesOnOnce) {
    server.script("si.apply", SdkReply::success(nlohmann::json::object()));
    KXResultPtr done = initAndWait();
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->isSuccess());
    EXPECT_EQ(server.envelopes("si.apply").size(), 1u);
    EXPECT_EQ(results.size(), 1u);
}

// Hosts come from clientConfig.host, not the top-level host list; entries with an unknown scope or
// that are not objects are skipped. No proxy scope is given, so the proxy host set beforehand
// stays, and trustDomain replaces the whitelist.
TEST_F(StartupTest, ConfigurationHostsAndOddReplies) {
    nlohmann::json config = server.configData();
    config["host"] = nlohmann::json::array({{{"scope", "kxid"}, {"url", "https://unused.example.com"}}});
    config["clientConfig"]["host"] = nlohmann::json::array(
        {{{"scope", "kxid"}, {"url", server.url("/kxid2")}}, {{"scope", "other"}, {"url", "https://x.example.com"}}, "bad"});
    config["clientConfig"]["trustDomain"] = {"*.example.com"};
    server.setConfigData(config);
    KXSharedInstance::sharedIns().setProxyHost("https://kept.example.com");
    ASSERT_TRUE(initAndWait());
    EXPECT_EQ(KXSharedInstance::sharedIns().kxidHost(), server.url("/kxid2"));
    EXPECT_EQ(KXSharedInstance::sharedIns().proxyHost(), "https://kept.example.com");
    EXPECT_EQ(KXSharedInstance::sharedIns().whiteList(), std::vector<std::string>{"*.example.com"});
    // The history request already uses the kxid host taken from this configuration.
    EXPECT_EQ(server.envelopes("kxid.user.kxidHistory")[0].path, "/kxid2");
}

// A row already in the user table means no history is asked for. A configuration that is not an
// object still ends start-up with success but sets no hosts, and writes an "init fail 01" line
// with the network type from the settings.
TEST_F(StartupTest, ConfigurationThatIsNoDictionaryStillFinishesAndAFilledTableAsksNoHistory) {
    KXUserModel existing("someone", "pw");
    ASSERT_TRUE(KXUserDao::userDao()->saveUser(existing));
    server.script("system.config", SdkReply::success("not a dictionary"));
    KXResultPtr done = initAndWait();
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->isSuccess());
    EXPECT_TRUE(server.envelopes("kxid.user.kxidHistory").empty());
    EXPECT_EQ(KXSharedInstance::sharedIns().kxidHost(), "");
    std::ifstream in(KXLogController::getLogFilePathByLogName("error"));
    const std::string errors(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(errors.find("`INIT`wifi`init fail 01, response = "), std::string::npos) << errors;
}

}  // namespace
