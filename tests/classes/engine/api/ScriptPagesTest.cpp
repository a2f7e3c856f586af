// The text, device, math, utility, stream, HTTP and record-store rows through real script
// pages: each call takes exactly its arguments off the stack and gives one answer of its
// kind (booleans as 1 and 0, longs, arrays, null and empty distinguished).
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "classes/engine/api/BaseIO.h"
#include "classes/engine/api/ExtAPI.h"
#include "classes/engine/api/HttpConnection.h"
#include "classes/engine/api/Rms.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/vm/NativeBindingTable.h"
#include "classes/engine/vm/NativeBindings.h"
#include "classes/shell/BaseView.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/ui/UrlOpener.h"
#include "tests/classes/engine/api/ScriptCallFixture.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using fixtures::ScriptCalls;
using namespace std::chrono_literals;

// Turns a script result into one UTF-8 string per element. A result that is not an array gives the
// single marker "<null>", and a null element also reads "<null>". So a null array ({"<null>"}) and
// an empty array ({}) compare differently.
std::vector<std::string> strings(const fixtures::ScriptResult& result) {
    std::vector<std::string> out;
    NSBaseArray* array = asArray(result.object());
    if (!array) return {"<null>"};
    for (int32_t i = 0; i < array->getLength(); ++i) {
        ScriptString* s = array->getStringValue(i);
        out.push_back(s ? s->utf8() : "<null>");
    }
    return out;
}

// Reads every element as int64_t, through getLongValue for a Long array and getIntegerValue for
// any other type. A result that is not an array gives an empty vector, so unlike strings() this
// helper does not tell null from empty.
std::vector<int64_t> longs(const fixtures::ScriptResult& result) {
    std::vector<int64_t> out;
    NSBaseArray* array = asArray(result.object());
    if (!array) return out;
    for (int32_t i = 0; i < array->getLength(); ++i)
        out.push_back(array->getType() == NSBaseArray::Long ? array->getLongValue(i)
                                                            : array->getIntegerValue(i));
    return out;
}

// Wraps the raw bytes of a std::string in a Byte array, so embedded NULs and bytes above 0x7F pass
// unchanged.
Ref<NSBaseArray> bytesArray(const std::string& bytes) {
    return NSBaseArray::initWithData(NSBaseArray::Byte,
                                     platform::makeBytes(platform::Bytes(bytes.begin(), bytes.end())));
}

// Rebuilds the byte string of a Byte array, or "<null>" when the result is not an array. Each
// value is narrowed to char, so a stored -1 comes back as the byte 0xFF.
std::string bytesOf(const fixtures::ScriptResult& result) {
    NSBaseArray* array = asArray(result.object());
    if (!array) return "<null>";
    std::string out;
    for (int32_t i = 0; i < array->getLength(); ++i)
        out += static_cast<char>(array->getIntegerValue(i));
    return out;
}

// Each test starts a fresh machine and points user defaults at its own temporary home before the
// record-store and IO resets. TearDown clears the font, bundle root and machine that tests change,
// so no state leaks into the next test.
class ScriptPages : public ::testing::Test {
  protected:
    void SetUp() override {
        ScriptCalls::startMachine();
        platform::UserDefaults::setStandardHome(home_.path());
        Rms::reset();
        BaseIO::reset();
    }
    void TearDown() override {
        BaseIO::reset();
        Rms::reset();
        ExtAPI::setFont(nullptr);
        OrvelAPI::setBundleRoot(std::filesystem::current_path());
        PageRunner::resetMachine();
    }
    // Forwards the page, method name, Java-style type descriptor and arguments to ScriptCalls. The
    // descriptor fixes how many arguments are taken and what kind of answer comes back; for
    // example "(II)I" takes two ints and gives one int.
    static fixtures::ScriptResult call(const char* page, const char* name, const char* desc,
                                       std::initializer_list<fixtures::ScriptArg> args = {}) {
        return ScriptCalls::call(page, name, desc, args);
    }

    testing_support::TempDir home_;
    // Captures console output so the text printed by the say row can be compared.
    platform::ConsoleCapture console_;
};

// Counts the table rows whose code falls in one of the five ranges and requires a binding for each
// one. The count must also match, 8 + 37 + 9 + 23 + 3 = 80 rows, so a row added to or dropped from
// these ranges fails the test.
TEST_F(ScriptPages, EveryRowOfTheseClassesIsBuilt) {
    int rows = 0;
    for (const NativeMethodRow& row : NativeBindingTable::rows()) {
        const int32_t c = row.code;
        const bool ours = (c >= 101 && c <= 150) || (c >= 201 && c <= 250) || (c >= 301 && c <= 350) ||
                          (c >= 461 && c <= 550) || (c >= 1001 && c <= 1100);
        if (!ours) continue;
        ++rows;
        EXPECT_NE(NativeBindings::find(c), nullptr) << c << " " << row.className << "." << row.name;
    }
    EXPECT_EQ(rows, 8 + 37 + 9 + 23 + 3);
}

TEST_F(ScriptPages, TextIsWrappedAndCut) {
    // The wrap rows measure with the ExtAPI font, so one is set here; TearDown sets it back to
    // null.
    ExtAPI::setFont(Font::FontWithSize(18));
    const char* page = "scriptPages/TextCalls";
    // Width 0 acts as the width of 哈, so each character gets a line of its own, and the final line
    // feed adds an empty last entry.
    EXPECT_EQ(strings(call(page, "wrap", "(Ljava/lang/String;II)[Ljava/lang/String;", {"哈哈\n", 0, 0})),
              (std::vector<std::string>{"哈", "哈", ""}));
    // A null text gives a null array, not an empty one.
    EXPECT_EQ(strings(call(page, "wrap", "(Ljava/lang/String;II)[Ljava/lang/String;", {nullptr, 10, 0})),
              std::vector<std::string>{"<null>"});
    // cut drops the empty part between the two commas.
    EXPECT_EQ(strings(call(page, "cut", "(Ljava/lang/String;Ljava/lang/String;)[Ljava/lang/String;",
                           {"a,,b", ","})),
              (std::vector<std::string>{"a", "b"}));
    // The boolean travels as 0 or 1. With 0 the empty middle part is kept; a null text with 1
    // gives an empty array rather than null.
    EXPECT_EQ(strings(call(page, "cutKeeping", "(Ljava/lang/String;Ljava/lang/String;Z)[Ljava/lang/String;",
                           {"a,,b", ",", 0})),
              (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(strings(call(page, "cutKeeping", "(Ljava/lang/String;Ljava/lang/String;Z)[Ljava/lang/String;",
                           {nullptr, ",", 1})),
              std::vector<std::string>{});
}

TEST_F(ScriptPages, DeviceMathAndUtilityAnswers) {
    const char* page = "scriptPages/UtilCalls";
    // An empty notification token is set first, so the device answer does not depend on an earlier
    // test.
    BaseView::setNoticeficationDeviceToken("");
    EXPECT_EQ(call(page, "device", "()[I").ints(), (std::vector<int32_t>{2, 0, 0, 0}));

    testing_support::TempDir bundle;
    // A minimal Info.plist whose CFBundleIdentifier is what bundleId must read back.
    std::ofstream(bundle / "Info.plist")
        << "<plist><dict><key>CFBundleIdentifier</key><string>com.example.stage"
           "</string></dict></plist>";
    OrvelAPI::setBundleRoot(bundle.path());
    EXPECT_EQ(call(page, "bundleId", "()Ljava/lang/String;").text(), "com.example.stage");
    const std::string mac = call(page, "mac", "()Ljava/lang/String;").text();
    // The hardware address depends on the machine: either 12 characters or null.
    EXPECT_TRUE(mac.size() == 12 || mac == "<null>") << mac;
    call(page, "storeFile", "(Ljava/lang/String;)V", {"saves"});
    EXPECT_EQ(Rms::rmsSQLBaseFileName(), "saves");

    platform::VirtualClock clock;
    platform::ClockOverride useClock(clock);
    // With the clock fixed, the first four values match BaseMath's abs, max, min and pow of -3 and
    // 3. The fifth is a random number below the second argument.
    std::vector<int64_t> math = longs(call(page, "math", "(II)[J", {-3, 3}));
    ASSERT_EQ(math.size(), 5u);
    EXPECT_EQ(std::vector<int64_t>(math.begin(), math.begin() + 4), (std::vector<int64_t>{3, 3, -3, -27}));
    EXPECT_TRUE(math[4] >= 0 && math[4] < 3) << math[4];
    // 2 to the 63rd wraps to INT64_MIN, as in the BaseMath pow table.
    EXPECT_EQ(longs(call(page, "math", "(II)[J", {2, 63}))[3], INT64_MIN);
    EXPECT_EQ(call(page, "contains", "(I)[I", {7}).ints(), (std::vector<int32_t>{2, 0, 2, 1}));
    SysDef::setScreenW(720);
    SysDef::setScreenH(480);
    EXPECT_EQ(call(page, "screenAndSms", "()[I").ints(), (std::vector<int32_t>{720, 480, 0}));
    // now answers the fixed start time of the overriding clock.
    EXPECT_EQ(longs(call(page, "now", "()[J")),
              std::vector<int64_t>{platform::VirtualClock::kDefaultStartWallMillis});
    // 86400 * 45 counts 45 days. Field 2 is the month, numbered from 1 as in the calendar-field
    // test, so a shift of under a day either way still gives February.
    EXPECT_EQ(call(page, "field", "(II)I", {86400 * 45, 2}).asInt(), 2) << "mid-February 1970 in any zone";
    call(page, "say", "(Ljava/lang/String;)V", {"hi"});
    // say prints its text with "!" and a line feed added.
    EXPECT_EQ(console_.printed(), "hi!\n");

    // The five longs match BaseUtil's intValue, int16Value and longValue of the same text, in that
    // order, then two booleans as 1 and 0. For "99999999999" the int saturates at INT_MAX and the
    // hex reading keeps the low 32 bits.
    EXPECT_EQ(longs(call(page, "numbers", "(Ljava/lang/String;)[J", {" 0x1F"})),
              (std::vector<int64_t>{0, 31, 0, 0, 0}));
    EXPECT_EQ(longs(call(page, "numbers", "(Ljava/lang/String;)[J", {"99999999999"})),
              (std::vector<int64_t>{INT_MAX, -1717986919, 99999999999, 1, 1}));
    // Index 1 is the single unit "b", which is replaced by the whole "XY".
    EXPECT_EQ(
        call(page, "replace", "(Ljava/lang/String;ILjava/lang/String;)Ljava/lang/String;", {"abc", 1, "XY"})
            .text(),
        "aXYc");
    // Valid UTF-8 decodes to its character; the lone byte 0xFF is not UTF-8 and gives null.
    EXPECT_EQ(call(page, "decode", "([B)Ljava/lang/String;", {bytesArray("\xE4\xB8\xAD")}).text(), "中");
    EXPECT_EQ(call(page, "decode", "([B)Ljava/lang/String;", {bytesArray("\xFF")}).text(), "<null>");
    // The entries are the encoded text, its decoding back to "a b", and the upper-case hex digest
    // of the text, in the form checked by the MD5 test below.
    EXPECT_EQ(strings(call(page, "url", "(Ljava/lang/String;)[Ljava/lang/String;", {"a b"})),
              (std::vector<std::string>{"a%20b", "a b", "0CC9CD4DD26C5137B675A0D819CB9AB0"}));

    // Element 0 stays null and element 1 holds "x", so find must pass over the null element and
    // answer index 1.
    Ref<NSBaseArray> names = NSBaseArray::initWithInfo(NSBaseArray::String, 2);
    names->setStringValue(1, ScriptString::fromUtf8("x").get());
    EXPECT_EQ(call(page, "find", "(Ljava/lang/String;[Ljava/lang/String;)I", {"x", names}).asInt(), 1);
    EXPECT_EQ(call(page, "fields", "(II)[I", {10, 10}).ints(), (std::vector<int32_t>{4, 1}));

    std::vector<std::string> opened;
    // The handler records addresses instead of opening them; it is replaced by an empty one before
    // the check. Only the https address may reach it.
    platform::ui::UrlOpener::setHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    call(page, "browse", "(Ljava/lang/String;)V", {"https://example.com/"});
    call(page, "browse", "(Ljava/lang/String;)V", {"file:///etc/passwd"});
    platform::ui::UrlOpener::setHandler({});
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/"});
}

TEST_F(ScriptPages, ExitEndsTheProcess) {
    // EXPECT_EXIT runs the call in a child process, so exit status 1 ends only that child.
    EXPECT_EXIT(call("scriptPages/UtilCalls", "quit", "()V"), ::testing::ExitedWithCode(1), "");
}

TEST_F(ScriptPages, StreamsBundleFilesAndStores) {
    const char* page = "scriptPages/IOCalls";
    fixtures::ScriptResult written = call(page, "written", "()[B");
    const std::string expected = std::string("\0\0\0\1\0\2ab\xFF\xFF\xFE", 11) + std::string(7, '\xFF') +
                                 std::string("\xFD\x01\x07\x08", 4);
    EXPECT_EQ(bytesOf(written), expected);
    // A Ref keeps the result array alive while it is passed as the next call's argument.
    Ref<NSBaseArray> bytes(asArray(written.object()));
    EXPECT_EQ(call(page, "read", "([B)Ljava/lang/String;", {bytes}).text(), "1 ab -1 -2 -3 1 780 0 0");

    testing_support::TempDir bundle;
    std::filesystem::create_directories(bundle / "text");
    // The file holds a two-byte count of 5 followed by the five bytes "hello", which bundleFile
    // reads back as the string.
    std::ofstream(bundle / "text" / "hello.bin", std::ios::binary) << std::string("\0\5hello", 7);
    OrvelAPI::setBundleRoot(bundle.path());
    EXPECT_EQ(call(page, "bundleFile", "(Ljava/lang/String;)Ljava/lang/String;", {"text/hello.bin"}).text(),
              "hello");
    // A path that climbs out of the bundle with ".." gives null.
    EXPECT_EQ(call(page, "bundleFile", "(Ljava/lang/String;)Ljava/lang/String;", {"../x/hello.bin"}).text(),
              "<null>");

    // The store is kept under home_, which SetUp set, so the count survives the Rms::reset below.
    // The home is set again before the store is reopened.
    EXPECT_EQ(call(page, "visit", "(Ljava/lang/String;)I", {"visits"}).asInt(), -1) << "a new store";
    EXPECT_EQ(call(page, "visit", "(Ljava/lang/String;)I", {"visits"}).asInt(), 2);
    Rms::reset();
    platform::UserDefaults::setStandardHome(home_.path());
    EXPECT_EQ(call(page, "visit", "(Ljava/lang/String;)I", {"visits"}).asInt(), 3) << "kept across a restart";
    EXPECT_EQ(call(page, "forget", "(Ljava/lang/String;)[I", {"visits"}).ints(),
              (std::vector<int32_t>{0, 0, -1, 0}));
}

TEST_F(ScriptPages, HttpByName) {
    // /missing answers 404 with the body "gone", and /echo answers with the request body.
    fixtures::LoopbackServer server;
    server.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("gone", "text/plain");
    });
    server.server().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.body, "text/plain");
    });
    ASSERT_TRUE(server.start());
    const char* page = "scriptPages/IOCalls";
    EXPECT_EQ(call(page, "httpStyle", "()[I").ints(), (std::vector<int32_t>{1, 1}));
    // Before any fetch, take on the name "web" gives null.
    EXPECT_EQ(bytesOf(call(page, "take", "(Ljava/lang/String;)[B", {"web"})), "<null>");

    // The fetch runs in the background, so the test waits up to five seconds on the named
    // connection before asking about it.
    call(page, "fetch", "(Ljava/lang/String;Ljava/lang/String;[B)V",
         {"web", server.url("/missing"), nullptr});
    ASSERT_TRUE(BaseIO::httpConnection(ScriptString::fromUtf8("web").get())->waitWhileBusy(5s));
    EXPECT_EQ(call(page, "waiting", "(Ljava/lang/String;)Z", {"web"}).asInt(), 1);
    // A 404 body is still delivered as data. The first take consumes it, so the second take is
    // empty rather than null.
    EXPECT_EQ(bytesOf(call(page, "take", "(Ljava/lang/String;)[B", {"web"})), "gone");
    EXPECT_EQ(bytesOf(call(page, "take", "(Ljava/lang/String;)[B", {"web"})), "");

    // A POST whose two-byte body the server echoes back.
    call(page, "fetch", "(Ljava/lang/String;Ljava/lang/String;[B)V",
         {"web", server.url("/echo"), bytesArray("hi")});
    ASSERT_TRUE(BaseIO::httpConnection(ScriptString::fromUtf8("web").get())->waitWhileBusy(5s));
    EXPECT_EQ(bytesOf(call(page, "take", "(Ljava/lang/String;)[B", {"web"})), "hi");
    call(page, "stop", "(Ljava/lang/String;)V", {"web"});
    EXPECT_EQ(call(page, "waiting", "(Ljava/lang/String;)Z", {"web"}).asInt(), 0);
    // The connections are reset before the server stops, and the next test starts with BaseIO
    // reset again.
    BaseIO::reset();
    server.stop();
}

}  // namespace
