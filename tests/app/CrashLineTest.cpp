// Crash lines as the product writes them: a program linked exactly as stage is crashes with
// the SDK's crash capture installed, and its error log names the frame that failed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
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

// Standard error comes through a pipe, where one write of up to PIPE_BUF bytes arrives whole
// even when the process is ended by another thread meanwhile (a file may keep part of it).
ProbeRun runProbe(const fs::path& home, const char* mode) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    const std::string homeText = home.string();
    char* const argv[] = {const_cast<char*>(STAGE_CRASH_PROBE), const_cast<char*>(homeText.c_str()),
                          const_cast<char*>(mode), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, STAGE_CRASH_PROBE, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    ProbeRun run;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    if (spawned == 0) waitpid(pid, &run.status, 0);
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

// Threads that end at once each write their console line whole, none with another's letters in
// it, and the first of them writes the error log's line whole, and its console line, before any
// of them ends the process. The ending is a race: it is run many times.
TEST(CrashLine, ThreadsEndingAtOnceEachWriteTheirLineWhole) {
    // The reason of the thread whose letter starts the text, or "" when the text is not one.
    const auto reasonIn = [](std::string_view text) -> std::string {
        if (text.empty()) return {};
        const std::string reason(3000, text.front());
        return text.front() >= 'a' && text.front() <= 'h' && text.starts_with(reason) ? reason : "";
    };
    const std::string prefix = "uncaught exception std::runtime_error: ";
    constexpr int kRuns = 25;
    for (int i = 0; i < kRuns && !HasFailure(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        testing_support::TempDir home;
        const ProbeRun run = runProbe(home.path(), "threads");
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << run.err;
        EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
        EXPECT_EQ(run.err.find('\0'), std::string::npos) << "no line holds the end of another";

        std::set<char> said;
        std::istringstream err(run.err);
        for (std::string line; std::getline(err, line);) {
            if (line.find("uncaught exception") == std::string::npos) continue;
            SCOPED_TRACE(line.substr(0, 80) + "...");
            ASSERT_TRUE(line.starts_with(prefix));
            const std::string_view rest = std::string_view(line).substr(prefix.size());
            const std::string reason = reasonIn(rest);
            ASSERT_FALSE(reason.empty()) << "a reason made of another thread's letters too";
            // After the reason, the first thread's line may name the frame it found.
            EXPECT_TRUE(rest.size() == reason.size() || rest.substr(reason.size()).starts_with(" in "));
            EXPECT_TRUE(said.insert(reason.front()).second) << "said twice";
        }

        platform::UserDefaults::setStandardHome(home.path());
        const std::vector<std::string> lines = sdktest::logLines("error");
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<std::string> f = sdktest::logFields(lines[0]);
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(f[5], "Crash Unknow Exception Error");
        const std::string_view message = f[7];
        ASSERT_TRUE(message.starts_with("std::runtime_error:"));
        const std::string_view reason = message.substr(std::string_view("std::runtime_error:").size());
        ASSERT_EQ(reasonIn(reason), reason) << "the log's line is one thread's, whole";
        EXPECT_TRUE(said.contains(reason.front())) << "the thread of the log's line said nothing:\n" << run.err;
    }
}

// Threads failing at once by fatal signals, or some by signals and others by exceptions: one
// whole line reaches the error log before the process ends, whichever thread writes it (a
// second thread's signal once ended the process while the first wrote). The ending is a race:
// it is run many times.
TEST(CrashLine, ThreadsFailingAtOnceBySignalsLeaveOneWholeLine) {
    constexpr int kRuns = 20;
    for (const char* mode : {"signals", "mixed"}) {
        for (int i = 0; i < kRuns && !HasFailure(); ++i) {
            SCOPED_TRACE(std::string(mode) + " run " + std::to_string(i));
            testing_support::TempDir home;
            const ProbeRun run = runProbe(home.path(), mode);
            ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << run.err;
            EXPECT_TRUE(WTERMSIG(run.status) == SIGSEGV || WTERMSIG(run.status) == SIGABRT)
                << WTERMSIG(run.status);
            // With exceptions too, the process may end before any signal comes.
            if (std::string_view(mode) == "signals")
                EXPECT_NE(run.err.find("in mySignalHandler\n"), std::string::npos) << run.err;

            platform::UserDefaults::setStandardHome(home.path());
            const std::vector<std::string> lines = sdktest::logLines("error");
            ASSERT_EQ(lines.size(), 1u) << run.err;
            const std::vector<std::string> f = sdktest::logFields(lines[0]);
            ASSERT_EQ(f.size(), 8u) << lines[0];
            if (f[5] == "Crash Unknow Signal Error") {
                EXPECT_EQ(f[1], "Signal Handler");
                EXPECT_TRUE(f[7].starts_with("rax = 0x")) << f[7];
                // The registers, then the call stack's frames.
                EXPECT_NE(f[7].find("eflags = 0x"), std::string::npos) << f[7];
            } else {
                EXPECT_EQ(std::string(mode), "mixed");
                EXPECT_EQ(f[5], "Crash Unknow Exception Error");
                EXPECT_TRUE(f[7].starts_with("std::runtime_error:")) << f[7];
                const std::string reason = f[7].substr(std::string_view("std::runtime_error:").size());
                EXPECT_EQ(reason, std::string(100, reason.empty() ? '?' : reason.front()))
                    << "one thread's, whole";
            }
        }
    }
}

// The thread writing the log's line fails again in its own crash path, in the frame search: a
// fatal signal there ends the process without that thread waiting for the line only it could
// finish (the probe ends with status 3 when it finds it waiting); out of memory there, the lines
// go without the frame.
TEST(CrashLine, TheWritersOwnFaultInItsCrashPathEndsWithoutWaiting) {
    const std::string reason(5000, 'r');
    struct Case {
        const char* mode;
        int signal;
        std::string said;
        std::vector<std::string> logged;  // the log's line's class, method and message
    };
    const Case cases[] = {
        {"again-signal", SIGSEGV, "in mySignalHandler\n", {}},
        {"again-memory", SIGABRT, "uncaught exception std::runtime_error: rrrrrrrrrr",
         {"", "", "std::runtime_error:" + reason}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        testing_support::TempDir home;
        const ProbeRun run = runProbe(home.path(), c.mode);
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << run.err;
        EXPECT_EQ(WTERMSIG(run.status), c.signal) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;

        if (c.logged.empty()) continue;
        platform::UserDefaults::setStandardHome(home.path());
        const std::vector<std::string> lines = sdktest::logLines("error");
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<std::string> f = sdktest::logFields(lines[0]);
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(std::vector<std::string>({f[1], f[2], f[7]}), c.logged);
    }
}

}  // namespace
