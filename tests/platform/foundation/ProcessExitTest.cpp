// Ending the process: buffered output reaches its file, static destructors do not run,
// and a thread still running does not hold the exit up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/ProcessExit.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

struct NoisyStatic {
    ~NoisyStatic() { std::fputs("static destructor ran\n", stderr); }
};

[[noreturn]] void exitWhileBusy(const std::string& file) {
    static NoisyStatic noisy;
    (void)noisy;
    FILE* out = std::fopen(file.c_str(), "w");
    std::fputs("buffered, never flushed by hand", out);
    std::thread([] {
        std::atomic<bool> spin{true};
        while (spin.load())
            std::this_thread::yield();
    }).detach();
    platform::exitProcess(1);
}

TEST(ProcessExitDeathTest, FlushesAndEndsWithoutStaticDestructors) {
    testing_support::TempDir dir;
    const std::string file = (dir / "out.txt").string();
    EXPECT_EXIT(exitWhileBusy(file), ::testing::ExitedWithCode(1), "^$");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "buffered, never flushed by hand");
}

}  // namespace
