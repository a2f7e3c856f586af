// Crash lines as the product writes them: a program linked exactly as stage is crashes with
// the SDK's crash capture installed, and its error log names the frame that failed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The probe's wait status; its messages are dropped.
int runProbe(const fs::path& home, const char* mode) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string homeText = home.string();
    char* const argv[] = {const_cast<char*>(STAGE_CRASH_PROBE), const_cast<char*>(homeText.c_str()),
                          const_cast<char*>(mode), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, STAGE_CRASH_PROBE, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned == 0) waitpid(pid, &status, 0);
    return status;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        testing_support::TempDir home;
        const int status = runProbe(home.path(), c.mode);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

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

}  // namespace
