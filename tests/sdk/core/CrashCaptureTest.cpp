// Crash capture, in death tests: the hooks are installed in the dying child only, and the
// parent reads the error log the child left in the shared temporary home.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/core/KXCrashException.h"
#include "sdk/core/KXLogController.h"
#include "tests/sdk/SdkTestSupport.h"

// Exported (the test program links as the executables do), so the exception's line names
// this class and method.
struct CrashThrower {
    // noinline keeps this frame on the stack so the handler can name CrashThrower::throwNow. The
    // backticks in the message come out as single quotes in both the console and the log.
    [[gnu::noinline]] static void throwNow() { throw std::runtime_error("boom `here`"); }
};

namespace {

class CrashCapture : public sdktest::SdkTest {
  protected:
    // Reads the "error" log from the shared temporary home, and splits one of its lines into
    // fields.
    static std::vector<std::string> errorLines() { return sdktest::logLines("error"); }
    static std::vector<std::string> fields(const std::string& line) { return sdktest::logFields(line); }
};

// Recurses until the stack runs out (the counter keeps the compiler from seeing that).
volatile int g_depthLimit = 1 << 30;

// Each frame holds 1024 volatile bytes. The volatile limit stops the compiler from bounding the
// recursion, and adding frame[0] after the call keeps it from becoming a tail call.
[[gnu::noinline]] int overflowStack(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_depthLimit) return frame[0];
    return overflowStack(depth + 1) + frame[0];
}

TEST_F(CrashCapture, FatalSignalsWriteOneLineAndEndByTheSameSignal) {
    struct Case {
        const char* name;
        int signal;
        void (*crash)();
    };
    const Case cases[] = {
        {"raised SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }},
        {"raised SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
        {"bad address", SIGSEGV, [] { *reinterpret_cast<volatile int*>(16) = 1; }},
        {"stack overflow", SIGSEGV, [] { (void)overflowStack(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the logs before each case so the parent counts only the line this case's child
        // wrote.
        std::filesystem::remove_all(KXLogController::logRoot());
        // The child notes its context both before and after installing the hooks, then crashes. It
        // must still die by the signal it took, and print "in mySignalHandler" on the console.
        EXPECT_EXIT(
            {
                KXCrashException::noteContext("10086", "wifi");
                KXCrashException::cacheSignals();
                KXCrashException::noteContext("10086", "wifi");
                c.crash();
            },
            ::testing::KilledBySignal(c.signal), "in mySignalHandler");

        const std::vector<std::string> lines = errorLines();
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<std::string> f = fields(lines[0]);
        // Eight fields: a 23-character timestamp, "Signal Handler" as class and method, the first
        // noteContext argument, "1", the error name, the second noteContext argument, and a
        // register dump. The dump starts at rax, includes rip, and carries a call stack naming
        // this program.
        ASSERT_EQ(f.size(), 8u) << lines[0];
        EXPECT_EQ(f[0].size(), 23u) << "yyyy-MM-dd HH:mm:ss.SSS: " << f[0];
        EXPECT_EQ(f[1], "Signal Handler");
        EXPECT_EQ(f[2], "Signal Handler");
        EXPECT_EQ(f[3], "10086");
        EXPECT_EQ(f[4], "1");
        EXPECT_EQ(f[5], "Crash Unknow Signal Error");
        EXPECT_EQ(f[6], "wifi");
        EXPECT_EQ(f[7].rfind("rax = 0x", 0), 0u) << f[7];
        EXPECT_NE(f[7].find("rip = 0x"), std::string::npos);
        EXPECT_NE(f[7].find("sdk_core_tests"), std::string::npos) << "the call stack is in the message";
    }
}

TEST_F(CrashCapture, UncaughtExceptionGivesNameReasonAndTheApplicationFrame) {
    EXPECT_EXIT(
        {
            KXCrashException::cacheSignals();
            KXCrashException::noteContext("0", "");
            std::thread([] { CrashThrower::throwNow(); }).join();
        },
        ::testing::KilledBySignal(SIGABRT),
        "uncaught exception std::runtime_error: boom 'here' in CrashThrower::throwNow\n");

    const std::vector<std::string> lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> f = fields(lines[0]);
    ASSERT_EQ(f.size(), 8u) << lines[0];
    EXPECT_EQ(f[1], "CrashThrower");
    EXPECT_EQ(f[2], "throwNow");
    EXPECT_EQ(f[4], "1");
    EXPECT_EQ(f[5], "Crash Unknow Exception Error");
    // The last field is the exception type and reason, joined by a colon with no space.
    EXPECT_EQ(f[7], "std::runtime_error:boom 'here'");
}

TEST(CrashFrameName, TheClassAndMethodOfADemangledSymbol) {
    using Named = std::optional<std::pair<std::string, std::string>>;
    auto named = [](const char* cls, const char* method) { return Named(std::make_pair(cls, method)); };
    // The cases show that the class and method are kept without return type, template arguments,
    // parameters, abi tag or lambda suffix, and that operators keep their full name. Free
    // functions, lambdas within them, and members of std:: or nlohmann types give nullopt.
    const std::pair<const char*, Named> cases[] = {
        {"KXBaseRequestController::updateMatchAndDownloadPackage()",
         named("KXBaseRequestController", "updateMatchAndDownloadPackage")},
        {"platform::RunLoop::runOnce(std::chrono::duration<long, std::ratio<1l, 1000l> >) const",
         named("platform::RunLoop", "runOnce")},
        {"KXBaseRequestController::postData(nlohmann::json const&, std::basic_string_view<char, "
         "std::char_traits<char> >, std::string)::{lambda(platform::HttpResponse)#1}::operator()"
         "(platform::HttpResponse) const",
         named("KXBaseRequestController", "postData")},
        {"void KXJsonValue::read<int>(std::map<int, int> const&)", named("KXJsonValue", "read")},
        {"std::string KXUserModel::describe<int>(int) const", named("KXUserModel", "describe")},
        {"KXUserModel::description[abi:cxx11]() const", named("KXUserModel", "description")},
        {"Table<int>::operator<<(int)", named("Table", "operator<<")},
        {"Table<int>::operator()(int) const", named("Table", "operator()")},
        {"main", std::nullopt},
        {"throwFromTheHook()", std::nullopt},
        {"main::{lambda()#1}::operator()() const", std::nullopt},
        {"std::function<void ()>::operator()() const", std::nullopt},
        {"nlohmann::json_abi_v3_11_2::basic_json<std::map, std::vector>::at(char const*)", std::nullopt},
    };
    for (const auto& [symbol, expected] : cases)
        EXPECT_EQ(KXCrashException::classAndMethodOfSymbol(symbol), expected) << symbol;
}

TEST_F(CrashCapture, WithoutTheHooksOrAfterCancellingNothingIsWritten) {
    // Unhooked, the sanitizer build reports the fault itself and aborts.
    EXPECT_EXIT(raise(SIGSEGV), [](int status) { return WIFSIGNALED(status); }, "");
    // Cancelling the hooks leaves the signal to end the process as before, with no log line
    // written.
    EXPECT_EXIT(
        {
            KXCrashException::cacheSignals();
            KXCrashException::cancelCacheSignals();
            raise(SIGBUS);
        },
        ::testing::KilledBySignal(SIGBUS), "");
    // The exception still says on the console what ended the process.
    EXPECT_EXIT(
        {
            KXCrashException::cacheSignals();
            KXCrashException::cancelCacheSignals();
            std::thread([] { CrashThrower::throwNow(); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "uncaught exception std::runtime_error: boom 'here'");
    // None of the three children wrote an error line.
    EXPECT_TRUE(errorLines().empty());
}

}  // namespace
