// The stream, HTTP and record-store operations of BaseIO as the script calls them: named
// streams (their bytes, reads past the end, arrays sharing an output buffer), bundle files
// kept inside the bundle, HTTP by name against a loopback server, and stores by name.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "classes/engine/api/BaseIO.h"
#include "classes/engine/api/HttpConnection.h"
#include "classes/engine/api/Rms.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/fixtures/LoopbackServer.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using namespace std::chrono_literals;
using platform::Bytes;

// Script strings from UTF-8 serve as stream names, paths and text.
Ref<ScriptString> s(const char* utf8) {
    return ScriptString::fromUtf8(utf8);
}

// The array's values are copied into Bytes, each cut to its low 8 bits; a null array gives empty
// Bytes.
Bytes bytes(NSBaseArray* array) {
    Bytes out;
    if (!array) return out;
    for (int32_t i = 0; i < array->getLength(); ++i)
        out.push_back(static_cast<uint8_t>(array->getIntegerValue(i)));
    return out;
}

Ref<NSBaseArray> arrayOf(const Bytes& data) {
    return NSBaseArray::initWithData(NSBaseArray::Byte, platform::makeBytes(data));
}

// BaseIO and Rms are reset around every test, and user defaults point at a temporary home, so no
// stream, connection or store carries over between tests. TearDown puts the bundle root back to
// the working directory.
class BaseIOTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BaseIO::reset();
        Rms::reset();
        platform::UserDefaults::setStandardHome(home_.path());
    }
    void TearDown() override {
        BaseIO::reset();
        Rms::reset();
        OrvelAPI::setBundleRoot(std::filesystem::current_path());
    }

    testing_support::TempDir home_;
    platform::ConsoleCapture console_;
    Ref<ScriptString> out_ = s("out");
    Ref<ScriptString> in_ = s("in");
};

TEST_F(BaseIOTest, WrittenBytesReadBackBigEndian) {
    BaseIO::openDos(out_.get());
    BaseIO::writeInt(out_.get(), 1);
    BaseIO::writeUTF(out_.get(), s("ab").get());
    // Values are big-endian: int 1 is 0 0 0 1, and writeUTF writes a 2-byte length (here 2) before
    // the UTF-8 bytes.
    EXPECT_EQ(bytes(BaseIO::dos2DataArray(out_.get()).get()), (Bytes{0, 0, 0, 1, 0, 2, 'a', 'b'}));

    // Only the low byte 0xFF of 0x1FF is kept, and it reads back as -1. The byte array goes in raw
    // with no length, so it reads back as bytes 7 and 8.
    BaseIO::writeByte(out_.get(), 0x1FF);
    BaseIO::writeShort(out_.get(), -2);
    BaseIO::writeLong(out_.get(), -3);
    BaseIO::writeBoolean(out_.get(), true);
    BaseIO::writeByteArray(out_.get(), arrayOf({7, 8}).get());
    BaseIO::writeUTF(out_.get(), s("名").get());

    // The stream named in is opened over out's current bytes.
    BaseIO::openDis(BaseIO::dos2DataArray(out_.get()).get(), in_.get());
    EXPECT_EQ(BaseIO::readInt(in_.get()), 1);
    EXPECT_EQ(BaseIO::readUTF(in_.get())->utf8(), "ab");
    EXPECT_EQ(BaseIO::readByte(in_.get()), -1);
    EXPECT_EQ(BaseIO::readShort(in_.get()), -2);
    EXPECT_EQ(BaseIO::readLong(in_.get()), -3);
    EXPECT_TRUE(BaseIO::readBoolean(in_.get()));
    EXPECT_EQ(BaseIO::readByte(in_.get()), 7);
    EXPECT_EQ(BaseIO::readByte(in_.get()), 8);
    EXPECT_EQ(BaseIO::readUTF(in_.get())->utf8(), "名");
    // After the last string everything has been read, so what remains is empty.
    EXPECT_EQ(bytes(BaseIO::dis2ByteArray(in_.get()).get()), Bytes{});
}

TEST_F(BaseIOTest, ReadsPastTheEndGiveZerosAndKeepLengths) {
    BaseIO::openDis(arrayOf({1, 2, 3, 4, 5, 6}).get(), in_.get());
    Ref<NSBaseArray> four = NSBaseArray::initWithInfo(NSBaseArray::Byte, 4);
    BaseIO::readByteArray(in_.get(), four.get());
    EXPECT_EQ(bytes(four.get()), (Bytes{1, 2, 3, 4}));
    // Only bytes 5 and 6 remain, so they fill the first two slots and the other two become zero;
    // the array stays 4 long.
    BaseIO::readByteArray(in_.get(), four.get());
    EXPECT_EQ(bytes(four.get()), (Bytes{5, 6, 0, 0})) << "what the stream lacks reads as zeros";
    // Past the end, numbers read 0, booleans false and strings null.
    EXPECT_EQ(BaseIO::readInt(in_.get()), 0);
    EXPECT_EQ(BaseIO::readLong(in_.get()), 0);
    EXPECT_FALSE(BaseIO::readBoolean(in_.get()));
    EXPECT_EQ(BaseIO::readUTF(in_.get()).get(), nullptr);

    // A string whose count runs past the end, and bytes that are no UTF-8.
    BaseIO::openDis(arrayOf({0, 9, 'a'}).get(), in_.get());
    // The length field says 9 with one byte left, so the string is null.
    EXPECT_EQ(BaseIO::readUTF(in_.get()).get(), nullptr);
    // Length 1 is given over 0xFF, which is not UTF-8, so the string is null. The byte is still
    // consumed, so 42 comes next.
    BaseIO::openDis(arrayOf({0, 1, 0xFF, 42}).get(), in_.get());
    EXPECT_EQ(BaseIO::readUTF(in_.get()).get(), nullptr);
    EXPECT_EQ(BaseIO::readByte(in_.get()), 42) << "bad text is consumed";
}

TEST_F(BaseIOTest, AnArrayOverAnOutputStreamSurvivesLaterWritesAndTheClose) {
    BaseIO::openDos(out_.get());
    BaseIO::writeInt(out_.get(), 0x01020304);
    Ref<NSBaseArray> shared = BaseIO::dos2DataArray(out_.get());
    // 10000 longs add 80000 bytes, forcing the buffer to grow again and again.
    for (int i = 0; i < 10000; ++i)  // the buffer moves many times
        BaseIO::writeLong(out_.get(), i);
    EXPECT_EQ(bytes(shared.get()), (Bytes{1, 2, 3, 4})) << "the array keeps its length";
    shared->setValue(0, 9);
    EXPECT_EQ(BaseIO::dos2DataArray(out_.get())->getIntegerValue(0), 9) << "no copy: the stream's own bytes";

    // Written into its own stream, then read and kept past the stream's close.
    BaseIO::writeByteArray(out_.get(), shared.get());
    // The length is 4 + 80000 + 4: the first int, the longs, and shared's 4 bytes written raw.
    EXPECT_EQ(BaseIO::dos2DataArray(out_.get())->getLength(), 4 + 80000 + 4);
    BaseIO::closeDos(out_.get());
    // After closeDos, shared still holds its bytes 9 2 3 4, while the name answers null.
    EXPECT_EQ(bytes(shared.get()), (Bytes{9, 2, 3, 4}));
    EXPECT_EQ(BaseIO::dos2DataArray(out_.get()).get(), nullptr);
}

TEST_F(BaseIOTest, NamesNotHeldDoNothingAndAnswerNothing) {
    Ref<ScriptString> ghost = s("ghost");
    // Both an unknown name and a null name must do nothing for writes and closes, and answer 0,
    // null or false for reads.
    for (ScriptString* name : {ghost.get(), static_cast<ScriptString*>(nullptr)}) {
        BaseIO::writeInt(name, 5);
        BaseIO::closeDis(name);
        BaseIO::closeDos(name);
        BaseIO::closeHttp(name);
        BaseIO::closeRms(name);
        EXPECT_EQ(BaseIO::readByte(name), 0);
        EXPECT_EQ(BaseIO::readLong(name), 0);
        EXPECT_EQ(BaseIO::readUTF(name).get(), nullptr);
        EXPECT_EQ(BaseIO::dis2ByteArray(name).get(), nullptr);
        EXPECT_EQ(BaseIO::dos2DataArray(name).get(), nullptr);
        EXPECT_FALSE(BaseIO::checkRespData(name));
        EXPECT_EQ(BaseIO::pollRespData(name).get(), nullptr);
        EXPECT_EQ(BaseIO::getRecord(name, 1).get(), nullptr);
        EXPECT_FALSE(BaseIO::isRecordExist(name, 1));
    }
    // httpConfig and getHttpConnStyle answer 1 for this unheld name.
    EXPECT_EQ(BaseIO::httpConfig(ghost.get()), 1);
    EXPECT_EQ(BaseIO::getHttpConnStyle(), 1);

    // Closing forgets the name; opening again replaces.
    BaseIO::openDis(arrayOf({1}).get(), in_.get());
    BaseIO::closeDis(in_.get());
    EXPECT_EQ(BaseIO::readByte(in_.get()), 0);
    BaseIO::openDos(out_.get());
    BaseIO::writeByte(out_.get(), 1);
    // Opening out again replaces its stream, so the byte just written is gone.
    BaseIO::openDos(out_.get());
    EXPECT_EQ(BaseIO::dos2DataArray(out_.get())->getLength(), 0);
}

TEST_F(BaseIOTest, BundleFilesAreReadOnlyFromInsideTheBundle) {
    testing_support::TempDir bundle;
    std::filesystem::create_directories(bundle / "data");
    // level.bin holds 0x00 0x07, which is read below as the short 7.
    std::ofstream(bundle / "data" / "level.bin", std::ios::binary) << std::string("\x00\x07", 2);
    std::ofstream(bundle / "top.bin", std::ios::binary) << "T";
    std::ofstream(home_ / "secret.bin", std::ios::binary) << "S";
    OrvelAPI::setBundleRoot(bundle.path());

    EXPECT_TRUE(BaseIO::isLocalExit(s("data/level.bin").get()));
    EXPECT_TRUE(BaseIO::isLocalExit(s("top.bin").get())) << "no directory: the bundle's top";
    EXPECT_FALSE(BaseIO::isLocalExit(s("data/none.bin").get()));
    EXPECT_FALSE(BaseIO::isLocalExit(s("data").get())) << "a folder is no file";
    EXPECT_FALSE(BaseIO::isLocalExit(nullptr));
    // A relative path escaping through ../ into the temporary home and an absolute path are both
    // refused: neither counts as present, and a stream opened on either reads 0.
    const std::string outside = "../" + home_.path().filename().string() + "/secret.bin";
    for (const std::string& path : {outside, (home_ / "secret.bin").string()}) {
        EXPECT_FALSE(BaseIO::isLocalExit(s(path.c_str()).get())) << path;
        BaseIO::openDis(s(path.c_str()).get(), in_.get());
        EXPECT_EQ(BaseIO::readByte(in_.get()), 0) << path;
    }

    BaseIO::openDis(s("data/level.bin").get(), in_.get());
    EXPECT_EQ(BaseIO::readShort(in_.get()), 7);
}

// --- HTTP by name ---------------------------------------------------------------------

class BaseIOHttpTest : public BaseIOTest {
  protected:
    // /hello answers text, /missing answers 404 with a body, /echo answers a POST with its body,
    // and /slow holds its reply 2 s. The server starts before each test.
    void SetUp() override {
        BaseIOTest::SetUp();
        auto& routes = server_.server();
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("not here", "text/plain");
        });
        routes.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("got " + request.body, "text/plain");
        });
        routes.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            server_.pause(2s);
            response.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override {
        BaseIO::reset();  // before the server stops, so no request waits on it
        server_.stop();
        BaseIOTest::TearDown();
    }

    // With a body the request goes as a POST, as the echo test checks.
    void open(const char* name, const std::string& url, NSBaseArray* body = nullptr) {
        BaseIO::openHttp(s(name).get(), s(url.c_str()).get(), body, nullptr);
    }
    // Waits for the round trip of the named connection.
    bool settle(const char* name) {
        // This is false when the name holds no connection or when the connection is still busy
        // after 5 s.
        HttpConnection* connection = BaseIO::httpConnection(s(name).get());
        return connection && connection->waitWhileBusy(5s);
    }
    std::string poll(const char* name) {
        Ref<NSBaseArray> body = BaseIO::pollRespData(s(name).get());
        // A null body is rendered as <null>, so it stays distinct from an empty one.
        if (!body) return "<null>";
        Bytes b = bytes(body.get());
        return std::string(b.begin(), b.end());
    }

    fixtures::LoopbackServer server_;
};

TEST_F(BaseIOHttpTest, ABodyIsTakenOnceWhateverTheStatus) {
    open("a", server_.url("/hello"));
    // The body is taken once whatever the status: checkRespData turns false after polling, and a
    // later poll gives an empty array.
    ASSERT_TRUE(settle("a"));
    EXPECT_TRUE(BaseIO::checkRespData(s("a").get()));
    EXPECT_EQ(poll("a"), "hello");
    EXPECT_FALSE(BaseIO::checkRespData(s("a").get()));
    EXPECT_EQ(poll("a"), "") << "nothing waiting: an empty array";

    open("a", server_.url("/missing"));
    ASSERT_TRUE(settle("a"));
    EXPECT_EQ(poll("a"), "not here") << "a 404 still delivers its body";

    open("a", server_.url("/echo"), arrayOf({'x', 'y'}).get());
    ASSERT_TRUE(settle("a"));
    EXPECT_EQ(poll("a"), "got xy");
    EXPECT_EQ(server_.requests().back().method, "POST");
}

TEST_F(BaseIOHttpTest, ABusyConnectionIgnoresTheNextRequest) {
    // The second open arrives while /slow is still running and is ignored.
    open("a", server_.url("/slow"));
    open("a", server_.url("/hello"));
    EXPECT_TRUE(BaseIO::httpConnection(s("a").get())->isBusy());
    BaseIO::closeHttp(s("a").get());
    EXPECT_EQ(BaseIO::pollRespData(s("a").get()).get(), nullptr) << "closed: the name is gone";
    for (const auto& request : server_.requests())
        EXPECT_NE(request.path, "/hello") << "the second request was never sent";
}

TEST_F(BaseIOHttpTest, ABodyLeftWaitingIsDroppedByTheNextRequest) {
    open("a", server_.url("/hello"));
    ASSERT_TRUE(settle("a"));
    // The first body was never polled: the new request logs a console line and drops it, so the
    // poll below sees only the 404 body.
    open("a", server_.url("/missing"));
    EXPECT_TRUE(console_.contains("缓冲数据非空 强制启动新的请求，上一次的响应数据丢失！"));
    ASSERT_TRUE(settle("a"));
    EXPECT_EQ(poll("a"), "not here");
}

TEST_F(BaseIOHttpTest, FailuresLeaveNoBodyAndNeverLogTheAddress) {
    // The 0.3 s limit is well under /slow's 2 s pause.
    platform::ScopedSettings settings(nlohmann::json{{"baseio", {{"httpTimeoutSeconds", 0.3}}}});
    BaseIO::resetHttp();  // the client takes the settings when it is made
    // The three cases are a timeout, a refused file scheme and a refused connection. Each address
    // carries the marker s3cret, which must never reach the console.
    struct Case {
        const char* name;
        std::string url;
        const char* logged;
    } cases[] = {
        {"timeout", server_.url("/slow?session=s3cret"), "timed out"},
        {"scheme", "file:///etc/passwd?session=s3cret", "refused scheme"},
        {"refused", "http://127.0.0.1:" + std::to_string(fixtures::unusedLoopbackPort()) + "/?session=s3cret",
         "error: "},
    };
    for (const Case& c : cases) {
        console_.clear();
        open(c.name, c.url);
        ASSERT_TRUE(settle(c.name)) << c.name;
        EXPECT_FALSE(BaseIO::checkRespData(s(c.name).get())) << c.name;
        EXPECT_EQ(poll(c.name), "") << c.name;
        EXPECT_TRUE(console_.contains(c.logged)) << c.name;
        EXPECT_FALSE(console_.contains("s3cret")) << c.name;
    }
    // A failed connection takes the next request.
    open("timeout", server_.url("/hello"));
    ASSERT_TRUE(settle("timeout"));
    EXPECT_EQ(poll("timeout"), "hello");
}

TEST_F(BaseIOHttpTest, AClosedConnectionNeverDeliversLate) {
    auto client = std::make_shared<platform::HttpClient>([](platform::HttpClient::Task task) { task(); });
    HttpConnection connection(client);
    ASSERT_TRUE(connection.startURL(server_.url("/slow")));
    EXPECT_FALSE(connection.startURL(server_.url("/hello"))) << "busy answers no";
    // close ends the /slow request at once. The new /hello request must then deliver its own body,
    // not the late one from /slow.
    connection.close();
    EXPECT_FALSE(connection.isBusy());
    ASSERT_TRUE(connection.startURL(server_.url("/hello")));
    ASSERT_TRUE(connection.waitWhileBusy(5s));
    platform::BytesPtr body = connection.pollRespData();
    ASSERT_TRUE(body);
    EXPECT_EQ(std::string(body->begin(), body->end()), "hello") << "the cancelled request's body never lands";
}

// --- record stores by name --------------------------------------------------------------

TEST_F(BaseIOTest, StoresByNameAnswerAsTheScriptExpects) {
    Ref<ScriptString> save = s("save");
    EXPECT_FALSE(BaseIO::isRmsExist(save.get()));
    BaseIO::setRecord(save.get(), 1, arrayOf({1}).get());  // not open: ignored
    EXPECT_EQ(BaseIO::getRecord(save.get(), 1).get(), nullptr);

    BaseIO::openRms(save.get());
    EXPECT_TRUE(BaseIO::isRmsExist(save.get()));
    // An open store answers an absent record with an empty array, while a closed or unknown store
    // answers null.
    EXPECT_EQ(BaseIO::getRecord(save.get(), 1)->getLength(), 0) << "absent record: an empty array";
    BaseIO::setRecord(save.get(), 1, arrayOf({4, 5}).get());
    BaseIO::openRms(save.get());  // already open: the same store, its map unsaved
    EXPECT_TRUE(BaseIO::isRecordExist(save.get(), 1));
    EXPECT_EQ(bytes(BaseIO::getRecord(save.get(), 1).get()), (Bytes{4, 5}));
    BaseIO::clearRecord(save.get(), 1);
    EXPECT_FALSE(BaseIO::isRecordExist(save.get(), 1));
    BaseIO::setRecord(save.get(), 2, arrayOf({6}).get());
    // Record 2 survives the close and is read again after reopening.
    BaseIO::closeRms(save.get());
    EXPECT_EQ(BaseIO::getRecord(save.get(), 2).get(), nullptr) << "closed";

    BaseIO::openRms(save.get());
    EXPECT_EQ(bytes(BaseIO::getRecord(save.get(), 2).get()), Bytes{6});
    // deleteRms removes the stored data, yet the name stays in the table, so reads now give empty
    // arrays instead of null.
    BaseIO::deleteRms(save.get());
    EXPECT_FALSE(BaseIO::isRmsExist(save.get()));
    EXPECT_EQ(BaseIO::getRecord(save.get(), 2)->getLength(), 0) << "still in the table, now empty";
}

}  // namespace
