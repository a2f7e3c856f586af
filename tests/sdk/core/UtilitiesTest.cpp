// The SDK's small utilities: the number check, hiding secrets in log text and in structured
// data, empty-value filtering, MD5, times on the test clock, the user-defaults facade and the
// exit notifications to the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXEmptyObjectFilterUtil.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXMD5Util.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXNumUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using nlohmann::json;

TEST(NumUtilTest, IsDoubleAcceptsDigitsWithOneOptionalPoint) {
    // Accepted inputs are digits with at most one point. The point may lead but not trail. Signs,
    // exponents, blanks, a lone point and the empty string are all rejected.
    const std::pair<const char*, bool> cases[] = {
        {"0", true},    {"123", true},  {".5", true},  {"12.50", true}, {"1.", false},  {"", false},
        {"-1", false},  {"+1", false},  {"1e5", false}, {"1.2.3", false}, {".", false}, {" 1", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(KXNumUtil::isDouble(text), expected) << '"' << text << '"';
}

TEST(StringUtilTest, HidesQuotedPasswordAndSessionValues) {
    // Quoted password keys in any case, and "sid" as an exact key ("sidebar" is kept), have their
    // quoted value masked. Blanks around the colon, single quotes, backslash-escaped quotes and
    // escaped quotes inside the value are all handled. A value ends at its first unescaped quote.
    // An unclosed value is masked to the end of the text. Empty values, unquoted form text and
    // "passwords" are left alone.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"password":"abc","name":"bob"})", R"({"password":"******","name":"bob"})"},
        {R"({"newPassword":"n1","randomPassword":"r1","oldPassword":"o1"})",
         R"({"newPassword":"******","randomPassword":"******","oldPassword":"******"})"},
        {R"({"sid":"S-123","sidebar":"keep"})", R"({"sid":"******","sidebar":"keep"})"},
        {R"({"PassWord":"x"})", R"({"PassWord":"******"})"},
        {R"({"password" : "with blanks"})", R"({"password" : "******"})"},
        {R"({"password":"a,b^c'd"})", R"({"password":"******"})"},
        {R"({"password":"say \"hi\" \\"})", R"({"password":"******"})"},
        {R"({'password':'single'})", R"({'password':'******'})"},
        {R"(data={\"password\":\"inner\",\"k\":1})", R"(data={\"password\":\"******\",\"k\":1})"},
        {R"({"password":"a, "name":"x"})", R"({"password":"******"name":"x"})"},
        {R"(text {"password":"never closed)", R"(text {"password":"******)"},
        {R"({"password":""})", R"({"password":""})"},
        {R"(password=plain&name=x)", R"(password=plain&name=x)"},
        {R"({"username":"u","passwords":"kept"})", R"({"username":"u","passwords":"kept"})"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(KXStringUtil::encodePassword(text), expected) << text;
    // encodeContent masks only the key it is given. Here "token" is masked and "password" is left
    // as it was.
    EXPECT_EQ(KXStringUtil::encodeContent(R"({"token":"t","password":"p"})", "token"),
              R"({"token":"******","password":"p"})");
}

TEST(StringUtilTest, HidingRunsOverLongTextsWithoutLeaving) {
    std::string text, expected;
    // There are 100000 entries, and each one's sid value must be masked in the single result.
    for (int i = 0; i < 100000; ++i) {
        text += R"("sid":"S)" + std::to_string(i) + R"(",)";
        expected += R"("sid":"******",)";
    }
    EXPECT_EQ(KXStringUtil::encodePassword(text), expected);
    // 200000 bare quotes contain no key, so the text must come back unchanged after the scan.
    const std::string unclosed(200000, '"');
    EXPECT_EQ(KXStringUtil::encodePassword(unclosed), unclosed);
}

TEST(StringUtilTest, StructuredDataIsMaskedByKeyAtAnyDepth) {
    const json data = json::parse(
        R"({"sid":"S1","user":{"loginPassword":"p","name":"n","list":[{"SID":2,"password":null}]},"kxid":"7"})");
    // Keys are matched at any depth and inside arrays, without regard to case ("SID"), and a key
    // ending in "Password" counts too. A non-string value such as 2 becomes the mask string, a
    // null stays null, and "kxid" is left alone.
    EXPECT_EQ(KXStringUtil::maskedForLog(data),
              json::parse(R"({"sid":"******","user":{"loginPassword":"******","name":"n",
                              "list":[{"SID":"******","password":null}]},"kxid":"7"})"));
    // A value that is not valid UTF-8 is still masked, and the output is compact JSON text.
    EXPECT_EQ(KXStringUtil::logText(json{{"password", "x\xff"}}), R"({"password":"******"})");
    // Every carriage return and line feed is removed.
    EXPECT_EQ(KXStringUtil::filterSpecialChar("a\r\nb\nc\r"), "abc");
}

TEST(EmptyObjectFilterTest, DropsNullsAndEmptyStringsButKeepsEmptiedContainers) {
    const json input = json::parse(R"({"empty":"","list":[null,"x"],"inner":{},"n":0,"f":false,"deep":{"a":""}})");
    // Nulls and empty strings are dropped at every depth. Containers are kept even when empty,
    // including ones that become empty ("deep"). Zero and false are kept.
    EXPECT_EQ(*KXEmptyObjectFilterUtil::emptyObjectFilter(input),
              json::parse(R"({"list":["x"],"inner":{},"n":0,"f":false,"deep":{}})"));
    // A null or an empty string filters to nothing, and any other string returns itself.
    EXPECT_FALSE(KXEmptyObjectFilterUtil::emptyObjectFilter(nullptr));
    EXPECT_FALSE(KXEmptyObjectFilterUtil::emptyObjectFilter(""));
    EXPECT_EQ(*KXEmptyObjectFilterUtil::emptyObjectFilter("s"), "s");
    // Each filter returns nothing when given the other kind of container.
    EXPECT_FALSE(KXEmptyObjectFilterUtil::dictionaryFilter(json::array()));
    EXPECT_FALSE(KXEmptyObjectFilterUtil::arrayFilter(json::object()));

    json target = json::object();
    const json value = "v", empty = "";
    // setObject adds an entry only when the value is present and not empty and the key is not
    // empty. Only "k" survives here.
    KXEmptyObjectFilterUtil::setObject(&value, "k", target);
    KXEmptyObjectFilterUtil::setObject(&empty, "e", target);
    KXEmptyObjectFilterUtil::setObject(&value, "", target);
    KXEmptyObjectFilterUtil::setObject(nullptr, "n", target);
    EXPECT_EQ(target, (json{{"k", "v"}}));
}

class Md5Test : public sdktest::SdkTest {};

TEST_F(Md5Test, DigestsOfTextAndFiles) {
    // These are the well-known digests of the empty text and two short texts, in lowercase hex.
    EXPECT_EQ(KXMD5Util::MD5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(KXMD5Util::MD5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(KXMD5Util::MD5Hash("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    // A file longer than one read.
    std::string content;
    // The 1000 bytes come from i * 7 wrapped into char, so they cover many byte values, including
    // zero.
    for (int i = 0; i < 1000; ++i)
        content += static_cast<char>(i * 7);
    const auto file = home / "data.bin";
    std::ofstream(file, std::ios::binary) << content;
    // The file digest must equal the digest of the same bytes given as text, so reading the file
    // in pieces gives the same result.
    EXPECT_EQ(KXMD5Util::fileMD5(file), KXMD5Util::MD5Hash(content));
    // A missing file gives an empty result.
    EXPECT_FALSE(KXMD5Util::fileMD5(home / "missing"));
}

class TimeTest : public sdktest::SdkTest {};

TEST_F(TimeTest, TimesComeFromTheClock) {
    clock.setWallMillis(1500);
    // getTimeStamp returns milliseconds. getTimeStampShort returns whole seconds: 1500 ms becomes
    // 1.
    EXPECT_EQ(KXNumUtil::getTimeStamp(), 1500);
    EXPECT_EQ(KXNumUtil::getTimeStampShort(), 1);
    clock.setWallMillis(3'000'000'000'250);  // past 2038
    // 3'000'000'000 is greater than 2'147'483'647, the largest signed 32-bit value, so the seconds
    // must be held in a wider type.
    EXPECT_EQ(KXNumUtil::getTimeStampShort(), 3'000'000'000);

    ::setenv("TZ", "UTC", 1);
    ::tzset();
    clock.setWallMillis(1'700'000'000'123);
    // The time zone was just set to UTC, so the output is the same on any machine. The 123 ms
    // appear through "SSS".
    EXPECT_EQ(KXNumUtil::getDateStringWithFormat("yyyy-MM-dd HH:mm:ss.SSS"), "2023-11-14 22:13:20.123");
    // The same instant in a format without seconds is cut off at the minute.
    EXPECT_EQ(KXNumUtil::getDateStringWithFormat("yyyyMMddHHmm"), "202311142213");
}

class UserDefaultUtilTest : public sdktest::SdkTest {};

TEST_F(UserDefaultUtilTest, AbsentValuesReadNeutralAndWritesPersist) {
    EXPECT_FALSE(KXUserDefaultUtil::isObjectExistForKey("k"));
    // An absent key reads as false and as 0.
    EXPECT_FALSE(KXUserDefaultUtil::boolForKey("k"));
    EXPECT_EQ(KXUserDefaultUtil::intForKey("k"), 0);
    KXUserDefaultUtil::setInt(42, "k");
    KXUserDefaultUtil::setBool(true, "b");
    KXUserDefaultUtil::setObject(json{{"a", 1}}, "o");
    // A second store opened on the file in the test home sees the written values, so each write
    // reaches the file.
    platform::UserDefaults reopened(platform::UserDefaults::fileInHome(home.path()));
    EXPECT_EQ(reopened.intForKey("k"), 42);
    EXPECT_TRUE(reopened.boolForKey("b"));
    EXPECT_EQ(*reopened.objectForKey("o"), (json{{"a", 1}}));
    KXUserDefaultUtil::removeObjectForKey("k");
    EXPECT_FALSE(KXUserDefaultUtil::isObjectExistForKey("k"));
}

class NotificationUtilTest : public sdktest::SdkTest {
  protected:
    // Subscribes to the three exit names, runs the action and returns the names heard, in order.
    // Each delivery must carry no object and null user info. The tokens are held until the action
    // has run.
    std::vector<std::string> postedWithoutObject(const std::function<void()>& act) {
        std::vector<std::string> seen;
        std::vector<platform::ObserverToken> tokens;
        for (const char* name : {kxg::kMsgExitWithoutLogin, kxg::kMsgPayExit, kxg::kMsgUserCenterExit}) {
            tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, [&seen](const platform::Notification& n) {
                    EXPECT_FALSE(n.hasObject());
                    EXPECT_TRUE(n.userInfo.is_null());
                    seen.push_back(n.name);
                }));
        }
        act();
        return seen;
    }
};

TEST_F(NotificationUtilTest, ExitNotificationsCarryNoObject) {
    // With no session, the exit posts only the without-login name.
    EXPECT_EQ(postedWithoutObject([] { KXNotificationUtil::postUnloginExitNotificationWhenExitSdk(); }),
              std::vector<std::string>{kxg::kMsgExitWithoutLogin});
    // Once a sid is set, the same call posts nothing.
    KXSharedInstance::sharedIns().setSid("S1");
    EXPECT_TRUE(postedWithoutObject([] { KXNotificationUtil::postUnloginExitNotificationWhenExitSdk(); }).empty())
        << "a session is open";
    // The pay exit and the user-center exit each post their own name, in call order.
    EXPECT_EQ(postedWithoutObject([] {
                  KXNotificationUtil::postPayExitNotification();
                  KXNotificationUtil::postUserCenterExitNotification();
              }),
              (std::vector<std::string>{kxg::kMsgPayExit, kxg::kMsgUserCenterExit}));
}

struct Listener {
    std::vector<std::string> heard;
    void onNotice(const platform::Notification& n) { heard.push_back(n.name); }
};

TEST_F(NotificationUtilTest, ObserversHearTheirNameUntilRemovedOrGone) {
    auto listener = std::make_shared<Listener>();
    KXNotificationUtil::addNotificationObserver(listener, &Listener::onNotice, "n1");
    // The 5 goes along as the notification's object. The listener records only the name.
    KXNotificationUtil::postNotificationName("n1", 5);
    KXNotificationUtil::removeNotificationObserver(listener.get(), "n1");
    // After removal by raw pointer and name, this post is not heard, so "n1" is recorded only
    // once.
    KXNotificationUtil::postNotificationName("n1");
    EXPECT_EQ(listener->heard, std::vector<std::string>{"n1"});
    KXNotificationUtil::addNotificationObserver(listener, &Listener::onNotice, "n2");
    // The listener is destroyed while still registered for "n2" and without being removed. The
    // post that follows must not deliver to it.
    listener.reset();
    KXNotificationUtil::postNotificationName("n2");  // reaches nothing destroyed
}

}  // namespace
