// Crash lines as the product writes them: a program linked exactly as stage is crashes with
// the SDK's crash capture installed, and its error log names the frame that failed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

namespace fs = std::filesystem;

struct ProbeRun {
    int status = -1;
    std::string err;  // what it wrote on standard error
};

ProbeRun runProbe(const fs::path& home, const char* mode) {
    const fs::path errFile = home / "probe-stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const std::string homeText = home.string();
    char* const argv[] = {const_cast<char*>(STAGE_CRASH_PROBE), const_cast<char*>(homeText.c_str()),
                          const_cast<char*>(mode), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, STAGE_CRASH_PROBE, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ProbeRun run;
    if (spawned == 0) waitpid(pid, &run.status, 0);
    std::ifstream in(errFile);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

TEST(CrashLine, TheExecutablesLinkNamesTheFailingFrame) {
    struct Case {
        const char* mode;
        int signal;
        const char* cls;
        const char* method;
        const char* business;
        const char* messageStart;
    };
    const Case cases[] = {
        {"exception", SIGABRT, "KXBaseRequestController", "updateMatchAndDownloadPackage",
         "Crash Unknow Exception Error", "std::runtime_error:the probe's 'hook' failed"},
        {"signal", SIGSEGV, "Signal Handler", "Signal Handler", "Crash Unknow Signal Error", "rax = 0x"},
        // The game's SDK start thread, failing before the rest of its start-up has run.
        {"start", SIGABRT, "VIDuvuVez", "initSDK", "Crash Unknow Exception Error",
         "std::runtime_error:the probe's 'hook' failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        testing_support::TempDir home;
        const ProbeRun run = runProbe(home.path(), c.mode);
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << run.err;
        EXPECT_EQ(WTERMSIG(run.status), c.signal);
        if (c.signal == SIGABRT) {
            EXPECT_NE(run.err.find("uncaught exception std::runtime_error: the probe's 'hook' failed in " +
                                   std::string(c.cls) + "::" + c.method + "\n"),
                      std::string::npos)
                << run.err;
        }

        // The SDK's log folders are under the home's Documents.
        platform::UserDefaults::setStandardHome(home.path());
        const std::vector<std::string> lines = sdktest::logLines("error");
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<std::string> f = sdktest::logFields(lines[0]);
        ASSERT_EQ(f.size(), 8u) << lines[0];
        EXPECT_EQ(f[1], c.cls);
        EXPECT_EQ(f[2], c.method);
        EXPECT_EQ(f[4], "1");
        EXPECT_EQ(f[5], c.business);
        EXPECT_EQ(f[7].rfind(c.messageStart, 0), 0u) << f[7];
    }
}

// With the game's crash logs off nothing is hooked and no line is written, but the process
// still says on the console why it ended.
TEST(CrashLine, WithoutCrashLogsTheStartThreadsExceptionIsOnlySaid) {
    testing_support::TempDir home;
    const ProbeRun run = runProbe(home.path(), "start-no-log");
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << run.err;
    EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
    EXPECT_NE(run.err.find("std::runtime_error"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the probe's `hook` failed"), std::string::npos) << run.err;
    platform::UserDefaults::setStandardHome(home.path());
    EXPECT_TRUE(sdktest::logLines("error").empty());
}

}  // namespace
