// The SDK's logs: which kinds are written, file names by hour and minute, the fields of each
// line and what is hidden or replaced in them, process marks, cleaning, the choice of files to
// upload, and the upload itself as the server decodes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/Clock.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace fs = std::filesystem;

namespace {

using fixtures::SdkReply;

std::string readFile(const fs::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Splits on '\n' with getline, so a final newline does not add an empty last line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

using sdktest::logFields;

class LogTest : public sdktest::SdkServerTest {
  protected:
    // TZ is set to UTC before the base SetUp runs, so every file name and timestamp below is
    // computed in UTC whatever the machine's zone is.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        SdkServerTest::SetUp();
        // 2023-11-14 22:13:20 UTC
        KXSharedInstance::sharedIns().setKxidHost(server.url("/kxid"));
    }

    // Lists the file names in the "<kind>log" folder in sorted order. The error_code overload
    // makes a missing folder yield an empty list instead of throwing.
    static std::vector<std::string> files(const std::string& kind) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(KXLogController::logRoot() / (kind + "log"), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Joins a kind's files in name order. Because the names carry the time, the lines come out in
    // the order written.
    static std::vector<std::string> linesOf(const std::string& kind) {
        std::string all;
        for (const std::string& name : files(kind))
            all += readFile(KXLogController::logRoot() / (kind + "log") / name);
        return splitLines(all);
    }
    static void writeFile(const std::string& kind, const std::string& name, size_t bytes, char fill = 'x') {
        const fs::path folder = KXLogController::getLogFolderPathWithLogName(kind);
        std::ofstream(folder / name) << std::string(bytes, fill);
    }
};

// Level 0 writes neither debug nor warn, level 1 adds warn, and levels 2 and -1 write both.
// Update, error and stat lines are written at every level. Update and debug files are named by the
// hour; error and stat files are named by the minute. Each case first wipes the log root so that
// counts are per case.
TEST_F(LogTest, LevelGatesTheDebugAndWarnKinds) {
    struct Case {
        int level;
        bool debug, warn;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, true}, Case{-1, true, true}}) {
        fs::remove_all(KXLogController::logRoot());
        VIDuvuVez::defaultSDK().setLogLevel(c.level);
        KXLogController::debugLog("C", "f", "d");
        KXLogController::warnLog("C", "f", "w");
        KXLogController::updateLog("C", "f", "u");
        KXLogController::errorLog("C", "f", "B", "e");
        KXLogController::statPvLog("B", "S", "s");
        EXPECT_EQ(files("debug").size(), c.debug ? 1u : 0u) << c.level;
        EXPECT_EQ(files("warn").size(), c.warn ? 1u : 0u) << c.level;
        EXPECT_EQ(files("update"), std::vector<std::string>{"update_2023111422.log"}) << c.level;
        EXPECT_EQ(files("error"), std::vector<std::string>{"error_202311142213.log"}) << c.level;
        EXPECT_EQ(files("stat"), std::vector<std::string>{"stat_202311142213.log"}) << c.level;
    }
}

// The first two error lines are 20 seconds apart in the same minute, so they share a file. The
// third falls in the next minute and opens a second file. Debug opens a new file only when the
// hour changes.
TEST_F(LogTest, FilesChangeByTheMinuteOrTheHour) {
    VIDuvuVez::defaultSDK().setLogLevel(2);
    KXLogController::errorLog("C", "f", "B", "one");
    KXLogController::debugLog("C", "f", "one");
    clock.advance(std::chrono::seconds(20));  // 22:13:40
    KXLogController::errorLog("C", "f", "B", "two");
    clock.advance(std::chrono::seconds(60));  // 22:14:40
    KXLogController::errorLog("C", "f", "B", "three");
    KXLogController::debugLog("C", "f", "two");
    clock.advance(std::chrono::minutes(50));  // 23:04:40
    KXLogController::debugLog("C", "f", "three");
    EXPECT_EQ(files("error"), (std::vector<std::string>{"error_202311142213.log", "error_202311142214.log"}));
    EXPECT_EQ(files("debug"), (std::vector<std::string>{"debug_2023111422.log", "debug_2023111423.log"}));
    EXPECT_EQ(linesOf("error").size(), 3u);
}

// Fields are separated by backticks: time in milliseconds, class, function, user id ("0" before
// any user), a fifth field, business, network, and message. In the message, password and sid
// values are masked with six asterisks, CR and LF are removed, and backticks become apostrophes so
// that the fields stay split. The later line, written with a user set, carries that id and "1" in
// the fifth field.
TEST_F(LogTest, LinesCarryTheirFieldsWithSecretsHiddenAndSeparatorsReplaced) {
    VIDuvuVez::defaultSDK().setLogLevel(2);
    KXLogController::errorLog("KXLogin", "login", "LOGIN", "reply {\"password\":\"p`w\",\"sid\":\"S1\"}\r\nnext`x");
    KXUserModel user("acc", "pw");
    user.kxid = "1001";
    KXSharedInstance::sharedIns().setUserModel(user);
    KXLogController::fetalErrorLog("Signal Handler", "Signal Handler", "Crash", "m");
    KXLogController::debugLog("C", "f", "a\nb");

    const std::vector<std::string> errors = linesOf("error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(logFields(errors[0]),
              (std::vector<std::string>{"2023-11-14 22:13:20.000", "KXLogin", "login", "0", "2", "LOGIN",
                                        "wifi", "reply {\"password\":\"******\",\"sid\":\"******\"}next'x"}));
    EXPECT_EQ(logFields(errors[1])[3], "1001");
    EXPECT_EQ(logFields(errors[1])[4], "1");
    EXPECT_EQ(linesOf("debug"), std::vector<std::string>{"2023-11-14 22:13:20.000`C`f`ab"});
    EXPECT_TRUE(console.contains("22:13:20.000`C`f`ab"));

    // Without the console echo (the runtime's default) the lines still reach their files.
    KXLogController::setConsoleEcho(false);
    KXLogController::debugLog("C", "quiet", "q");
    KXLogController::setConsoleEcho(true);
    EXPECT_EQ(linesOf("debug").size(), 2u);
    EXPECT_FALSE(console.contains("quiet"));
}

// A second start before an end writes a "K" line for the unfinished run and restarts the mark. The
// end line has status "C", the start and end in epoch milliseconds, and the elapsed time appended
// to the message. Starting at t0+1500 and ending at t0+1750 gives "[250 ms]". The stored start key
// is removed afterwards.
TEST_F(LogTest, ProcessMarksMeasureFromStartToEnd) {
    KXLogController::statProcessLogStartTime("LOGIN");
    clock.advance(std::chrono::milliseconds(1500));
    KXLogController::statProcessLogStartTime("LOGIN");  // the first never ended
    clock.advance(std::chrono::milliseconds(250));
    KXLogController::writeStatLog("LOGIN", "done");
    const int64_t t0 = 1700000000000;
    std::vector<std::string> stat = linesOf("stat");
    ASSERT_EQ(stat.size(), 2u);
    EXPECT_EQ(logFields(stat[0]), (std::vector<std::string>{"2023-11-14 22:13:21.500", "LOGIN", "K",
                                                            std::to_string(t0), "0", "0", ""}));
    EXPECT_EQ(logFields(stat[1]),
              (std::vector<std::string>{"2023-11-14 22:13:21.750", "LOGIN", "C", std::to_string(t0 + 1500),
                                        std::to_string(t0 + 1750), "0", "done [250 ms]"}));
    EXPECT_FALSE(KXUserDefaultUtil::isObjectExistForKey("stat_log_business_LOGIN"));

    // An interim status without a start is ignored, so no end line reports a start of 0.
    KXLogController::statProcessLogStatus("INIT", "A");
    KXLogController::writeStatLog("INIT", "INIT ABORT");
    EXPECT_EQ(linesOf("stat").size(), 2u);

    // "C" only replaces a running status; an end keeps the status set on the way.
    KXLogController::statProcessLogStartTime("PAY");
    KXLogController::statProcessLogStatus("PAY", "S");
    KXLogController::statProcessLogStatus("PAY", "C");
    KXLogController::writeStatLog("PAY", "ok");
    EXPECT_EQ(logFields(linesOf("stat").back())[2], "S");
}

// Debug is kept 6 days back but deleted at 7. Warn keeps an 8-day-old file but deletes one 15 days
// old. Error keeps 29 days back and deletes 31. A name must split into exactly two parts on "_",
// or the file is deleted.
TEST_F(LogTest, CleaningDeletesExpiredAndStrayFiles) {
    // Now: 2023-11-14. The cut-off is now minus the kept days, read at local midnight.
    struct Case {
        std::string kind, name;
        bool kept;
    };
    const Case cases[] = {
        {"debug", "debug_2023110800.log", true},   // 6 days back
        {"debug", "debug_2023110723.log", false},  // 7 days back: its midnight is before the cut-off
        {"warn", "warn_2023110623.log", true},
        {"warn", "warn_2023103023.log", false},
        {"error", "error_202310160000.log", true},
        {"error", "error_202310140000.log", false},
        {"stat", "stray.log", false},               // no "_"
        {"stat", "stat_a_b.log", false},            // three parts
        {"update", "update_notadate.log", true},   // unreadable dates stay
    };
    for (const Case& c : cases)
        writeFile(c.kind, c.name, 10);
    KXLogController::cleanExpiredLogFiles();
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(KXLogController::logRoot() / (c.kind + "log") / c.name), c.kept) << c.name;
}

// In name order, the 21:00 file is oversized and is replaced by a notice with logType 1. Then a
// and b are sent together, while c and the file for the current minute remain on disk. The files
// that were sent are deleted, and so is the oversized one.
TEST_F(LogTest, UploadTakesFilesInNameOrderWithinTheBudget) {
    KXSharedInstance::sharedIns().setLogConfig({{"upload", 1}, {"level", 1}, {"size", 1}});
    writeFile("error", "error_202311142210.log", 600, 'c');
    writeFile("error", "error_202311142200.log", 600, 'a');
    writeFile("error", "error_202311142205.log", 600, 'b');
    writeFile("error", "error_202311142100.log", 600000);  // oversized: a notice instead
    KXLogController::errorLog("C", "f", "B", "current");   // the file being written stays

    auto logger = std::make_shared<KXLogController>();
    ASSERT_TRUE(logger->uploadLogFilesByLogName("error"));
    const auto uploads = server.logUploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[0].decoded);
    EXPECT_EQ(uploads[0].logType, 1);
    EXPECT_EQ(uploads[0].text, "files is too large, size is 600000, logType is error");
    EXPECT_TRUE(uploads[1].decoded);
    // 1024 bytes of budget: taken until the total passes it, so three files of 600.
    EXPECT_EQ(uploads[1].text, std::string(600, 'a') + std::string(600, 'b'));
    EXPECT_EQ(files("error"), (std::vector<std::string>{"error_202311142210.log", "error_202311142213.log"}));

    // The envelope's debug line names the content's length, not the content.
    VIDuvuVez::defaultSDK().setLogLevel(2);
    // At level 2 the upload envelope is also written to the debug log, with its content replaced
    // by a "<"-prefixed length placeholder.
    ASSERT_TRUE(logger->uploadLogFilesByLogName("error"));
    const std::string debug = readFile(KXLogController::getLogFilePathByLogName("debug"));
    EXPECT_NE(debug.find("\"content\":\"<"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("H4sI"), std::string::npos);  // the start of any gzip in Base64
}

// A refused upload returns false and keeps the file on disk. The retry succeeds, deletes the file
// and sends logType 2 for stat.
TEST_F(LogTest, FilesStayWhenTheServerRefusesTheUpload) {
    writeFile("stat", "stat_202311142200.log", 100, 's');
    server.script("system.sdklog", SdkReply::failure(-1, "busy"));
    auto logger = std::make_shared<KXLogController>();
    EXPECT_FALSE(logger->uploadLogFilesByLogName("stat"));
    EXPECT_EQ(files("stat"), std::vector<std::string>{"stat_202311142200.log"});
    EXPECT_TRUE(logger->uploadLogFilesByLogName("stat"));
    EXPECT_TRUE(files("stat").empty());
    EXPECT_EQ(server.logUploads().back().logType, 2);
}

// A successful reply is delayed, so the run is still under way when the second call arrives, and
// that call adds nothing. Level 3 sends both the error and the stat files, giving exactly two
// uploads.
TEST_F(LogTest, AnUploadRunSendsTheConfiguredKindsOnce) {
    writeFile("error", "error_202311142200.log", 100, 'e');
    writeFile("stat", "stat_202311142200.log", 100, 's');
    KXLogController::uploadLogFiles();  // no configuration: uploads are off
    EXPECT_FALSE(KXLogController::isUploading());

    KXSharedInstance::sharedIns().setLogConfig({{"upload", 1}, {"level", 3}});
    server.script("system.sdklog", SdkReply::success().after(std::chrono::milliseconds(100)));
    KXLogController::uploadLogFiles();
    KXLogController::uploadLogFiles();  // a run is going on: nothing more
    ASSERT_TRUE(pumpUntil([] { return !KXLogController::isUploading(); }));
    const auto uploads = server.logUploads();
    ASSERT_EQ(uploads.size(), 2u);
    std::set<std::string> texts{uploads[0].text, uploads[1].text};
    EXPECT_EQ(texts, (std::set<std::string>{std::string(100, 'e'), std::string(100, 's')}));
}

// The line is sent at once in stat format, with the business name as its second field. When the
// server answers with an HTTP error, the same line is written to the local stat log instead.
TEST_F(LogTest, AnImmediateEventFallsBackToTheStatLog) {
    KXLogController::uploadLog("PAGE", "S", "shown");
    ASSERT_TRUE(pumpUntil([&] { return server.logUploads().size() == 1; }));
    EXPECT_EQ(logFields(splitLines(server.logUploads()[0].text)[0])[1], "PAGE");

    server.script("system.sdklog", SdkReply::httpError());
    KXLogController::uploadLog("PAGE", "S", "again");
    ASSERT_TRUE(pumpUntil([&] { return !linesOf("stat").empty(); }));
    EXPECT_EQ(logFields(linesOf("stat")[0]).back(), "again");
}

// Six threads each write 50 lines of 3000 bytes, making 300 lines. Each line must split into
// exactly four fields holding the whole payload, so no two writes ever mix within a line.
TEST_F(LogTest, WritersOnManyThreadsNeverInterleaveWithinALine) {
    const std::string payload(3000, 'z');
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                KXLogController::updateLog("T" + std::to_string(t), "f", payload);
        });
    for (auto& w : writers)
        w.join();
    const std::vector<std::string> lines = linesOf("update");
    ASSERT_EQ(lines.size(), 300u);
    for (const std::string& line : lines) {
        const auto fields = logFields(line);
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[3], payload);
    }
}

}  // namespace
