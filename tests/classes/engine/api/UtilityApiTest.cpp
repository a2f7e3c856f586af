// Device, math and utility operations as the script calls them: wrapping integer math,
// the reseeded random number, number parsing, text tests, URL coding, MD5, calendar
// fields in two time zones on the test clock, rectangles, and the device questions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "classes/engine/api/BaseExt.h"
#include "classes/engine/api/BaseMath.h"
#include "classes/engine/api/BaseUtil.h"
#include "classes/engine/api/Rms.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/ScriptError.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/shell/BaseView.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/UrlOpener.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

// Passes a null pointer through as a null script string.
Ref<ScriptString> s(const char* utf8) {
    return utf8 ? ScriptString::fromUtf8(utf8) : nullptr;
}
// Shows a null result as "<null>", so null and empty text compare differently.
std::string text(const Ref<ScriptString>& value) {
    return value ? value->utf8() : "<null>";
}

// Fills an array of the given element type from int32 values, so a Byte array can hold -1 or a
// Short array 300.
Ref<NSBaseArray> ints(NSBaseArray::Type type, std::initializer_list<int32_t> values) {
    Ref<NSBaseArray> array = NSBaseArray::initWithInfo(type, static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (int32_t v : values)
        array->setValue(i++, v);
    return array;
}

// Integer math wraps as two's complement: abs(INT_MIN) stays INT_MIN, and pow works modulo 2^64,
// so 2^63 is INT64_MIN, 2^64 is 0 and 3^40 comes out negative. A negative exponent gives 1.
TEST(BaseMath, IntegerOperationsWrapAsTheScriptExpects) {
    EXPECT_EQ(BaseMath::abs(INT_MIN), INT_MIN);
    EXPECT_EQ(BaseMath::abs(-5), 5);
    EXPECT_EQ(BaseMath::max(-1, 2), 2);
    EXPECT_EQ(BaseMath::min(-1, 2), -1);
    struct Pow {
        int32_t base, exponent;
        int64_t expected;
    } pows[] = {{2, 63, INT64_MIN},
                {-3, 3, -27},
                {5, 0, 1},
                {5, -1, 1},
                {2, 64, 0},
                {10, 3, 1000},
                {3, 40, -6289078614652622815LL},
                {-1, INT_MAX, -1}};
    for (const Pow& p : pows)
        EXPECT_EQ(BaseMath::pow(p.base, p.exponent), p.expected) << p.base << "^" << p.exponent;
}

// A bound of 1 or less gives 0. The seed follows the clock's second, so 400 ms later the number
// repeats. The loop moves on by whole seconds, up to 20 times, until some answer differs.
TEST(BaseMath, RandomNumbersRepeatWithinOneSecondOfTheClock) {
    platform::VirtualClock clock;
    platform::ClockOverride use(clock);
    EXPECT_EQ(BaseMath::getRandam(0), 0);
    EXPECT_EQ(BaseMath::getRandam(-4), 0);
    EXPECT_EQ(BaseMath::getRandam(1), 0);
    const int32_t first = BaseMath::getRandam(100);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 100);
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(BaseMath::getRandam(100), first) << "the same second, the same number";
    bool changed = false;
    for (int i = 0; i < 20 && !changed; ++i) {
        clock.advance(std::chrono::seconds(1));
        changed =
            BaseMath::getRandam(1000000) != BaseMath::getRandam(1000000) || BaseMath::getRandam(100) != first;
    }
    EXPECT_TRUE(changed) << "later seconds seed other numbers";
}

// The answer is the index of the first equal element, or -1 when there is none or the array is
// null. Values compare as ints, so 255 does not match a stored byte -1. A fresh Long array is
// zero-filled, which is why 0 is found at index 0.
TEST(BaseMath, ContainsFindsTheFirstEqualElement) {
    EXPECT_EQ(BaseMath::isContainsByte(-1, ints(NSBaseArray::Byte, {3, -1, -1}).get()), 1);
    EXPECT_EQ(BaseMath::isContainsByte(255, ints(NSBaseArray::Byte, {-1}).get()), -1) << "compared as ints";
    EXPECT_EQ(BaseMath::isContainsShort(300, ints(NSBaseArray::Short, {1, 300}).get()), 1);
    EXPECT_EQ(BaseMath::isContainsInt(7, ints(NSBaseArray::Int, {1, 2}).get()), -1);
    EXPECT_EQ(BaseMath::isContainsInt(7, nullptr), -1);
    Ref<NSBaseArray> longs = NSBaseArray::initWithInfo(NSBaseArray::Long, 3);
    longs->setValue(2, int64_t{1} << 40);
    EXPECT_EQ(BaseMath::isContainsLong(int64_t{1} << 40, longs.get()), 2);
    EXPECT_EQ(BaseMath::isContainsLong(0, longs.get()), 0);
}

TEST(BaseUtil, NumbersAreReadFromTheStartOfTheText) {
    struct Case {
        const char* text;
        int32_t intValue;
        int64_t longValue;
        int32_t hexValue;
    } cases[] = {
        {"42", 42, 42, 0x42},
        {"  -17abc", -17, -17, -0x17abc},
        {"\t+8", 8, 8, 8},
        {"abc", 0, 0, 0xABC},
        {"", 0, 0, 0},
        {"0x1F", 0, 0, 0x1F},
        {"0X1fz", 0, 0, 0x1F},
        {"0xg", 0, 0, 0},
        {"99999999999", INT_MAX, 99999999999, -1717986919},  // hex: the low 32 bits
        {"-99999999999", INT_MIN, -99999999999, 1717986919},
        {"-2147483648", INT_MIN, -2147483648LL, -1195914824},
        {"99999999999999999999999", INT_MAX, INT64_MAX, -1},
        {"-9223372036854775808", INT_MIN, INT64_MIN, 1},  // hex saturates, then negates
        {"１２", 0, 0, 0},                                // full-width digits are no digits
    };
    for (const Case& c : cases) {
        Ref<ScriptString> t = s(c.text);
        EXPECT_EQ(BaseUtil::intValue(t.get()), c.intValue) << c.text;
        EXPECT_EQ(BaseUtil::longValue(t.get()), c.longValue) << c.text;
        EXPECT_EQ(BaseUtil::int16Value(t.get()), c.hexValue) << c.text;
    }
    EXPECT_EQ(BaseUtil::intValue(nullptr), 0);
}

// Only ASCII digits and letters count. An empty text fails both tests, and so does a space, é, a
// full-width digit or a minus sign.
TEST(BaseUtil, DigitAndLetterTestsAreAsciiOnly) {
    struct Case {
        const char* text;
        bool digital, digitalOrEn;
    } cases[] = {{"0123", true, true}, {"a1B2", false, true}, {"", false, false},  {"12 3", false, false},
                 {"é1", false, false}, {"１", false, false},  {"-1", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(BaseUtil::isDigital(s(c.text).get()), c.digital) << c.text;
        EXPECT_EQ(BaseUtil::isDigitalOrEn(s(c.text).get()), c.digitalOrEn) << c.text;
    }
    EXPECT_FALSE(BaseUtil::isDigital(nullptr));
}

// The index counts UTF-16 units, and the unit there is replaced by the whole replacement; an empty
// one deletes it. Index -1 or a null replacement returns the same object, and a null text returns
// null with a console error. An index equal to the length throws ScriptError.
TEST(BaseUtil, ReplaceSwapsOneUnitForTheWholeReplacement) {
    platform::ConsoleCapture console;
    Ref<ScriptString> hello = s("hello");
    EXPECT_EQ(text(BaseUtil::replace(hello.get(), 1, s("EE").get())), "hEEllo");
    EXPECT_EQ(text(BaseUtil::replace(hello.get(), 4, s("").get())), "hell");
    EXPECT_EQ(BaseUtil::replace(hello.get(), -1, s("x").get()).get(), hello.get());
    EXPECT_EQ(text(hello), "hello") << "the text itself never changes";
    EXPECT_EQ(BaseUtil::replace(hello.get(), 0, nullptr).get(), hello.get());
    EXPECT_EQ(BaseUtil::replace(nullptr, 0, hello.get()).get(), nullptr);
    EXPECT_TRUE(console.contains("error:Baseutil.replace"));
    EXPECT_THROW(BaseUtil::replace(hello.get(), 5, s("x").get()), ScriptError);
}

// Bytes must form valid UTF-8 or the answer is null; empty bytes give an empty string. urlDecode
// leaves "+" as it is and takes hex in either case. A truncated or non-hex escape, or decoded
// bytes that are not UTF-8, give null.
TEST(BaseUtil, BytesAndEscapesMustBeUtf8) {
    auto bytes = [](std::string raw) {
        return NSBaseArray::initWithData(NSBaseArray::Byte,
                                         platform::makeBytes(platform::Bytes(raw.begin(), raw.end())));
    };
    EXPECT_EQ(text(BaseUtil::toString(bytes("中文 ok").get())), "中文 ok");
    EXPECT_EQ(text(BaseUtil::toString(bytes("\xC3\x28").get())), "<null>");
    EXPECT_EQ(text(BaseUtil::toString(bytes("").get())), "");
    EXPECT_EQ(text(BaseUtil::toString(nullptr)), "<null>");

    struct Case {
        const char* encoded;
        const char* decoded;
    } cases[] = {{"a%20b%26c", "a b&c"}, {"%E4%B8%AD", "中"}, {"a+b", "a+b"},
                 {"%e4%b8%ad", "中"},    {"%FF", "<null>"},   {"%E4%B8", "<null>"},
                 {"%2", "<null>"},       {"%zz", "<null>"},   {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(text(BaseUtil::urlDecode(s(c.encoded).get())), c.decoded) << c.encoded;
}

// Only letters, digits and -._~ stay as they are; everything else becomes upper-case %XX of its
// UTF-8 bytes. Each case also has to decode back to its plain text.
TEST(BaseUtil, UrlEncodeEscapesEverythingButUnreservedCharacters) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"amp", "amp"},
                 {"a b&c/d", "a%20b%26c%2Fd"},
                 {"-._~Az09", "-._~Az09"},
                 {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
                 {"中", "%E4%B8%AD"}};
    for (const Case& c : cases) {
        EXPECT_EQ(text(BaseUtil::urlEncode(s(c.plain).get())), c.encoded) << c.plain;
        EXPECT_EQ(text(BaseUtil::urlDecode(BaseUtil::urlEncode(s(c.plain).get()).get())), c.plain);
    }
}

// Hashing stops at the first NUL, so "abc\0def" gives the same digest as "abc". A null text gives
// null.
TEST(BaseUtil, Md5IsUpperCaseHexOfTheTextUpToANul) {
    EXPECT_EQ(text(BaseUtil::md5(s("").get())), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(text(BaseUtil::md5(s("abc").get())), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(text(BaseUtil::md5(s("中文").get())), "A7BAC2239FCDCB3A067903D8077C4A07");
    Ref<ScriptString> withNul = ScriptString::make(std::u16string(u"abc\0def", 7));
    EXPECT_EQ(text(BaseUtil::md5(withNul.get())), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(text(BaseUtil::md5(nullptr)), "<null>");
}

// Element 0 stays null and the duplicate at index 2 is never reached, so the first match at 1 is
// the answer. A null text or a null array gives -1.
TEST(BaseUtil, FindsAStringInAnArray) {
    Ref<NSBaseArray> names = NSBaseArray::initWithInfo(NSBaseArray::String, 3);
    names->setStringValue(1, s("b").get());
    names->setStringValue(2, s("b").get());
    EXPECT_EQ(BaseUtil::isContainsStr(s("b").get(), names.get()), 1);
    EXPECT_EQ(BaseUtil::isContainsStr(s("c").get(), names.get()), -1);
    EXPECT_EQ(BaseUtil::isContainsStr(nullptr, names.get()), -1);
    EXPECT_EQ(BaseUtil::isContainsStr(s("b").get(), nullptr), -1);
}

// Sets TZ for one scope and calls tzset so local-time conversion sees the new zone. had_ records
// whether TZ was set at all, so the destructor can unset it rather than leave it empty.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        if (old) previous_ = old;
        had_ = old != nullptr;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (had_)
            ::setenv("TZ", previous_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::string previous_;
    bool had_ = false;
};

// Field 1 reads the year, 2 the month from 1, 5 the day, 11 the hour, 12 the minute and 13 the
// second. At the epoch New York is still in December 1969. Shanghai is eight hours ahead, so 22:13
// UTC on the 14th is 6 o'clock on the 15th.
TEST(BaseUtil, CalendarFieldsFollowTheTimeZone) {
    // 2023-11-14T22:13:20.999Z, and the first second of 1970.
    const int64_t moment = platform::VirtualClock::kDefaultStartWallMillis + 999;
    struct Case {
        const char* zone;
        int64_t millis;
        int32_t field;
        int32_t expected;
    } cases[] = {
        {"UTC", 0, 1, 1970},
        {"UTC", 0, 2, 1},
        {"Asia/Shanghai", 0, 1, 1970},
        {"America/New_York", 0, 1, 1969},
        {"America/New_York", 0, 2, 12},
        {"UTC", -999, 13, 0},  // cut toward zero: still 00:00:00
        {"UTC", moment, 1, 2023},
        {"UTC", moment, 2, 11},
        {"UTC", moment, 5, 14},
        {"UTC", moment, 11, 22},
        {"UTC", moment, 12, 13},
        {"UTC", moment, 13, 20},
        {"UTC", moment, 3, 0},
        {"Asia/Shanghai", moment, 5, 15},
        {"Asia/Shanghai", moment, 11, 6},
    };
    for (const Case& c : cases) {
        TimeZone zone(c.zone);
        EXPECT_EQ(BaseUtil::getField(c.millis, c.field), c.expected)
            << c.zone << " " << c.millis << " " << c.field;
    }
    platform::VirtualClock clock;
    platform::ClockOverride use(clock);
    // getCurTime answers the wall time of the overriding clock.
    EXPECT_EQ(BaseUtil::getCurTime(), platform::VirtualClock::kDefaultStartWallMillis);
}

// The first form includes the right and bottom edges, counts a zero-size rectangle's own corner,
// and does not overflow next to INT_MAX. The eight-argument form answers an int code, checked here
// for three placements.
TEST(BaseUtil, RectanglesAndScreen) {
    EXPECT_TRUE(BaseUtil::inField(10, 5, 0, 0, 10, 5)) << "the right and bottom edges count";
    EXPECT_TRUE(BaseUtil::inField(0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(BaseUtil::inField(11, 5, 0, 0, 10, 5));
    EXPECT_FALSE(BaseUtil::inField(-1, 0, 0, 0, 10, 5));
    EXPECT_TRUE(BaseUtil::inField(INT_MAX, 0, INT_MAX - 1, 0, 10, 5)) << "no wrap at the int range";
    EXPECT_EQ(BaseUtil::inField(2, 2, 1, 1, 0, 0, 10, 10), 2);
    EXPECT_EQ(BaseUtil::inField(20, 20, 1, 1, 0, 0, 10, 10), 1);
    EXPECT_EQ(BaseUtil::inField(5, 5, 10, 10, 0, 0, 10, 10), 4);
    SysDef::setScreenW(720);
    SysDef::setScreenH(480);
    EXPECT_EQ(BaseUtil::getScreenW(), 720);
    EXPECT_EQ(BaseUtil::getScreenH(), 480);
    // The SMS result is 0, and sendSms only has to return.
    EXPECT_EQ(BaseUtil::getSmsResult(), 0);
    BaseUtil::sendSms(s("t").get(), s("p").get(), 1);
}

// A file: address, text that is not an address, an address with a space and null all stay away
// from the handler; only the https address reaches it.
TEST(BaseUtil, BrowseHandsOnlyWebAddressesToTheSystem) {
    std::vector<std::string> opened;
    platform::ui::UrlOpener::setHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (const char* url : {"https://example.com/?q=1", "file:///etc/passwd", "not a url", "http://a b"})
        BaseUtil::browseURL(s(url).get());
    BaseUtil::browseURL(nullptr);
    platform::ui::UrlOpener::setHandler({});
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/?q=1"});
}

// EXPECT_EXIT runs exit() in a child process, which must end with status 1.
TEST(BaseUtilDeathTest, ExitEndsTheProcessWithStatusOne) {
    EXPECT_EXIT(BaseUtil::exit(), ::testing::ExitedWithCode(1), "");
}

TEST(BaseExt, DeviceQuestions) {
    EXPECT_EQ(BaseExt::getCurPatForm(), 2);
    EXPECT_EQ(text(BaseExt::getIMEI()), "");
    EXPECT_EQ(text(BaseExt::getResLoadState(s("x").get())), "<null>");
    BaseExt::setDeviceType(3);

    BaseView::setNoticeficationDeviceToken("");
    EXPECT_EQ(text(BaseExt::getDeviceToken()), "<null>");
    BaseView::setNoticeficationDeviceToken("0a1b");
    EXPECT_EQ(text(BaseExt::getDeviceToken()), "0a1b");
    BaseView::setNoticeficationDeviceToken("");

    // This machine's address: 12 upper-case hex digits, or null with the phone's own message.
    platform::ConsoleCapture console;
    Ref<ScriptString> mac = BaseExt::getMacId();
    if (mac) {
        EXPECT_EQ(mac->length(), 12);
        for (char c : mac->utf8())
            EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << mac->utf8();
    } else {
        EXPECT_TRUE(console.contains("Error: if_nametoindex error/n"));
    }

    testing_support::TempDir bundle;
    OrvelAPI::setBundleRoot(bundle.path());
    // With no Info.plist in the bundle, the identifier is null.
    EXPECT_EQ(text(BaseExt::getBundleIdentifier()), "<null>");
    std::ofstream(bundle / "Info.plist")
        << "<plist><dict><key>CFBundleIdentifier</key><string>com.example.stage</string></dict></plist>";
    EXPECT_EQ(text(BaseExt::getBundleIdentifier()), "com.example.stage");
    OrvelAPI::setBundleRoot(std::filesystem::current_path());

    // A name that climbs with ".." and a null name are both refused, so "saves.db" stays.
    // Rms::reset then clears the store state for later tests.
    BaseExt::setRmsSQLBaseFileName(s("saves.db").get());
    EXPECT_EQ(Rms::rmsSQLBaseFileName(), "saves.db");
    BaseExt::setRmsSQLBaseFileName(s("../up").get());
    BaseExt::setRmsSQLBaseFileName(nullptr);
    EXPECT_EQ(Rms::rmsSQLBaseFileName(), "saves.db");
    Rms::reset();
}

}  // namespace
