// Login preferences in the user defaults: first-start values, the last account's type, the
// wrong-password history, the name the welcome banner greets, and tip login-count lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "platform/foundation/UserDefaults.h"

#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDao.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using nlohmann::json;

// Uses the shared SDK fixture, so each test starts from a user-defaults store that holds no login
// keys.
class LoginPreferencesTest : public sdktest::SdkTest {};

// On a fresh install, H5 auto-login reads on, SDK auto-login reads off, and there is no last
// account. The account type still reads 2.
TEST_F(LoginPreferencesTest, AFreshInstallation) {
    EXPECT_TRUE(KXLoginUtil::isAutoLoginH5());
    EXPECT_FALSE(KXLoginUtil::isAutoLoginSDK());
    EXPECT_FALSE(KXLoginUtil::lastLoginAccount());
    // The type reads 2 when nothing is stored. That is the same value that any unknown stored type
    // reads as in the next test.
    EXPECT_EQ(KXLoginUtil::lastLoginAccountType(), 2);
    EXPECT_FALSE(KXLoginUtil::isLastLoginPasswordFail());
    KXLoginUtil::setIsAutoLoginH5(false);
    KXLoginUtil::setIsAutoLoginSDK(true);
    EXPECT_FALSE(KXLoginUtil::isAutoLoginH5());
    EXPECT_TRUE(KXLoginUtil::isAutoLoginSDK());
}

TEST_F(LoginPreferencesTest, OnlyTypesOneAndTwoAreKept) {
    // Each pair is (type stored, type read back). Types 1 and 2 are kept as stored, and every
    // other value tried (0, 3, -1) reads as 2. Readers therefore never see a type outside {1, 2}.
    for (const auto& [stored, read] : {std::pair{1, 1}, {2, 2}, {0, 2}, {3, 2}, {-1, 2}}) {
        KXLoginUtil::setLastLoginAccount("acc", stored);
        EXPECT_EQ(KXLoginUtil::lastLoginAccountType(), read) << stored;
    }
    // The account text written with each of the five types is the same, and it survives all five
    // writes.
    EXPECT_EQ(KXLoginUtil::lastLoginAccount(), "acc");
}

TEST_F(LoginPreferencesTest, TheHistoryKeepsTheTwoLatestWrongPasswordFlags) {
    // The history key ends in the current user's account. The user model set here picks which key
    // isLastLoginPasswordFail() reads.
    KXSharedInstance::sharedIns().setUserModel(KXUserModel("eve", "pw"));
    const std::string key = "kx_user_default_key_last_login_password_fail_eve";
    const struct {
        bool failed;
        const char* stored;
        bool lastFailed;
    } steps[] = {{true, "0@1", false}, {true, "1@1", false}, {false, "1@0", true}, {false, "0@0", false}};
    for (const auto& step : steps) {
        KXLoginUtil::setLastLoginPasswordFailFlag(step.failed, "eve");
        EXPECT_EQ(KXUserDefaultUtil::stringForKey(key), step.stored);
        EXPECT_EQ(KXLoginUtil::isLastLoginPasswordFail(), step.lastFailed) << step.stored;
    }
    // A value with no '@' separator reads as not failed.
    KXUserDefaultUtil::setObject("1", key);
    EXPECT_FALSE(KXLoginUtil::isLastLoginPasswordFail()) << "one part only";
}

// Text an older build stored in another encoding is read as absent by every reader, even
// threads reading it together, said once, and kept on disk until the key is written.
TEST_F(LoginPreferencesTest, TextThatIsNotUtf8IsReadAsAbsentAndKeptUntilWritten) {
    // These bytes are not valid UTF-8. Both keys are given them before anything reads them.
    const std::string gbk = "\xC7\xFE\xB5\xC0";
    const std::string failKey = "kx_user_default_key_last_login_password_fail_eve";
    KXUserDefaultUtil::setObject(gbk, KXLoginUtil::kLastLoginAccountKey);
    KXUserDefaultUtil::setObject(gbk, failKey);
    KXSharedInstance::sharedIns().setUserModel(KXUserModel("eve", "pw"));

    // The latch holds all eight readers until each has arrived, so their first reads of the bad
    // text happen at the same moment.
    std::latch start(8);
    std::vector<std::thread> readers;
    // The counter adds 1 for a round only when both the account and the password-fail flag read as
    // absent.
    std::atomic<int> absent{0};
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&] {
            start.arrive_and_wait();
            for (int round = 0; round < 50; ++round)
                absent += !KXLoginUtil::lastLoginAccount() && !KXLoginUtil::isLastLoginPasswordFail();
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    // 8 threads times 50 rounds gives 400. Every round in every thread saw both values as absent.
    EXPECT_EQ(absent, 8 * 50);
    EXPECT_EQ(KXLoginUtil::lastLoginNickname(), "") << "no account to greet";
    // This helper counts the console lines that name a key followed by "is not UTF-8".
    const auto said = [&](const std::string& key) {
        const auto lines = console.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("\"" + key + "\" is not UTF-8") != std::string::npos;
        });
    };
    // There is exactly one line per key even though each key was read 400 times. The warning is
    // given once per key, not once per read.
    EXPECT_EQ(said(KXLoginUtil::kLastLoginAccountKey), 1) << console.printed();
    EXPECT_EQ(said(failKey), 1) << console.printed();
    // A new UserDefaults opened over the same file path shows what is actually on disk, rather
    // than the standard instance's view.
    const auto onDisk = [] { return platform::UserDefaults(platform::UserDefaults::standard()->path()); };
    // The invalid bytes are still on disk, unchanged. Reading them neither deletes nor rewrites
    // them.
    EXPECT_EQ(onDisk().stringForKey(KXLoginUtil::kLastLoginAccountKey), gbk);
    EXPECT_EQ(onDisk().stringForKey(failKey), gbk);

    // A write replaces it: the history starts as when nothing was stored.
    KXLoginUtil::setLastLoginPasswordFailFlag(true, "eve");
    KXLoginUtil::setLastLoginAccount("eve", 2);
    // Writing over the bad value gives "0@1", the same as the first step from an empty history.
    EXPECT_EQ(onDisk().stringForKey(failKey), "0@1");
    EXPECT_EQ(KXLoginUtil::lastLoginAccount(), "eve");
}

TEST_F(LoginPreferencesTest, TheWelcomeNameComesFromTheLastPlatformAccount) {
    auto dao = KXUserDao::userDao();
    // Both rows are platform accounts (type 2), so lastLoginNickname() can look them up by
    // account.
    KXUserModel longName("p1", "pw", 2), shortName("p2", "pw", 2);
    longName.nickname = "小明";
    shortName.nickname = "明";
    ASSERT_TRUE(dao->saveUser(longName));
    ASSERT_TRUE(dao->saveUser(shortName));
    const struct {
        const char* account;
        int32_t type;
        const char* greeted;
    } cases[] = {{"p1", 2, "小明"}, {"p2", 2, "p2"}, {"unknown", 2, "unknown"}, {"g", 1, "亲爱的玩家"}};
    for (const auto& c : cases) {
        KXLoginUtil::setLastLoginAccount(c.account, c.type);
        EXPECT_EQ(KXLoginUtil::lastLoginNickname(), c.greeted) << c.account;
    }
}

TEST_F(LoginPreferencesTest, TipListsAreKeptSorted) {
    // The list is stored mixed and unordered, and it reads back as "1", 3, 5.
    KXLoginUtil::setTipsLoginAtWithArray(json{5, "1", 3}, "K9", 2, 1);
    EXPECT_EQ(KXLoginUtil::TipsLoginAtWithKxid("K9", 2, 1), (json{"1", 3, 5}));
    // The storage key joins the kxid and the two numbers with underscores: "K9", 2, 1 becomes
    // "K9_2_1".
    EXPECT_TRUE(KXUserDefaultUtil::isObjectExistForKey("K9_2_1"));
    KXLoginUtil::setTipsLoginAtWithArray(std::nullopt, "K9", 2, 1);
    // Passing std::nullopt leaves the stored list as it was, rather than clearing it.
    EXPECT_EQ(KXLoginUtil::TipsLoginAtWithKxid("K9", 2, 1), (json{"1", 3, 5})) << "no list changes nothing";
    // A different last number makes a different key, and nothing is stored under that one.
    EXPECT_FALSE(KXLoginUtil::TipsLoginAtWithKxid("K9", 2, 2));
    KXLoginUtil::clearTipsLoginAtWith("K9", 2, 1);
    EXPECT_FALSE(KXLoginUtil::TipsLoginAtWithKxid("K9", 2, 1));
}

}  // namespace
