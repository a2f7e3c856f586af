// A program linked as stage is (stage_add_executable) that crashes on purpose, so that tests
// see the crash line the product itself writes.
//   crash_probe HOME exception      crash capture on; a hook called by an SDK request controller throws
//   crash_probe HOME signal         crash capture on; a write to a bad address
//   crash_probe HOME start          the game's SDK start thread (initializeKX), whose first step
//                                   throws; the SDK's start-up hooks the crashes itself
//   crash_probe HOME start-no-log   the same with the game's crash logs off
//   crash_probe HOME threads        crash capture on; eight threads throw out of their bodies at
//                                   once, each a reason of 3000 times a letter of its own (a-h)
//   crash_probe HOME signals        crash capture on; four threads write to a bad address at once
//   crash_probe HOME mixed          crash capture on; of four threads released at once, two throw
//                                   out of their bodies and two write to a bad address
//   crash_probe HOME again-signal   crash capture on; a thread throws, and its crash path faults
//                                   (SIGSEGV) in the frame search; should that thread ever be
//                                   found waiting then, the probe says so and exits with status 3
//   crash_probe HOME again-memory   the same with the frame search out of memory (std::bad_alloc)
// The error log goes under HOME/Documents/KXGSDKLog/errorlog.
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "classes/sdkbridge/KxIOSAPI.h"
#include "platform/foundation/UserDefaults.h"
#include "sdk/core/KXBaseRequestController.h"
#include "sdk/core/KXCrashException.h"
#include "sdk/core/KXRequestHooks.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "tests/app/CrashProbeAllocations.h"

// Exported, so the frame search of the crash path finds it (and allocates its name).
struct CrashProbeThrower {
    [[gnu::noinline]] static void throwArmed(crashprobe::AllocationFault fault) {
        const std::string reason(5000, 'r');
        const std::runtime_error error(reason);
        crashprobe::armAllocationFault(fault, reason.size());
        throw error;
    }
};

namespace {

// A plain function is no class's frame: the crash line names the SDK method that called it.
[[noreturn]] void throwFromTheHook() {
    throw std::runtime_error("the probe's `hook` failed");
}

volatile int* const g_badAddress = reinterpret_cast<int*>(16);

// Threads released together, each throwing out of its body: they end at once.
void throwFromThreadsAtOnce() {
    constexpr int kThreads = 8;
    std::latch ready(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&ready, i] {
            const std::string reason(3000, static_cast<char>('a' + i));
            ready.arrive_and_wait();
            throw std::runtime_error(reason);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Threads released together, each failing as `fails(i)` says (a signal or an exception): they
// end at once.
void failFromThreadsAtOnce(int count, bool (*bySignal)(int)) {
    std::latch ready(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&ready, bySignal, i] {
            ready.arrive_and_wait();
            if (bySignal(i)) *g_badAddress = i;
            throw std::runtime_error(std::string(100, static_cast<char>('a' + i)));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Whether the thread is blocked in a sleep or a timed wait, by the system call /proc shows it in.
bool isWaiting(pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(thread));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[32];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    // "running" while it runs.
    if (n <= 0 || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    text[n] = '\0';
    const long call = std::strtol(text, nullptr, 10);
    for (long sleeping : {
#ifdef SYS_nanosleep
             static_cast<long>(SYS_nanosleep),
#endif
#ifdef SYS_poll
             static_cast<long>(SYS_poll),
#endif
#ifdef SYS_select
             static_cast<long>(SYS_select),
#endif
             static_cast<long>(SYS_clock_nanosleep), static_cast<long>(SYS_ppoll), static_cast<long>(SYS_pselect6)})
        if (call == sleeping) return true;
    return false;
}

// A thread throws, and its own crash path meets `fault` after it has taken the log's line. With a
// signal, a watcher looks at that thread from then on until the process ends: the thread must
// never wait, as the line it would wait for is its own.
void throwWithAFaultInTheCrashPath(crashprobe::AllocationFault fault) {
    std::atomic<pid_t> thrower{0};
    std::thread watcher([&thrower, fault] {
        if (fault != crashprobe::AllocationFault::signal) return;
        while (!crashprobe::allocationFaultSignalled())
            sched_yield();
        for (;; sched_yield()) {
            if (isWaiting(thrower.load())) {
                static const char kSaid[] = "crash_probe: the crashing thread waits for itself\n";
                (void)!write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
                _exit(3);
            }
        }
    });
    std::thread([&thrower, fault] {
        thrower.store(gettid());
        CrashProbeThrower::throwArmed(fault);
    }).join();
    watcher.join();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(
            "usage: crash_probe HOME exception|signal|start|start-no-log|threads|signals|mixed|again-signal|"
            "again-memory\n",
            stderr);
        return 2;
    }
    platform::UserDefaults::setStandardHome(argv[1]);
    const std::string mode = argv[2];
    if (mode == "exception") {
        KXCrashException::cacheSignals();
        KXRequestHooks hooks;
        hooks.updateMatchCheck = throwFromTheHook;
        KXRequestHooks::install(hooks);
        std::make_shared<KXBaseRequestController>()->updateMatchAndDownloadPackage();
    } else if (mode == "threads") {
        KXCrashException::cacheSignals();
        throwFromThreadsAtOnce();
    } else if (mode == "signals") {
        KXCrashException::cacheSignals();
        failFromThreadsAtOnce(4, [](int) { return true; });
    } else if (mode == "mixed") {
        KXCrashException::cacheSignals();
        failFromThreadsAtOnce(4, [](int i) { return i % 2 == 0; });
    } else if (mode == "again-signal" || mode == "again-memory") {
        KXCrashException::cacheSignals();
        throwWithAFaultInTheCrashPath(mode == "again-signal" ? crashprobe::AllocationFault::signal
                                                             : crashprobe::AllocationFault::outOfMemory);
    } else if (mode == "signal") {
        KXCrashException::cacheSignals();
        *g_badAddress = 1;
    } else if (mode == "start" || mode == "start-no-log") {
        VIDuvuVez::defaultSDK().setCrashLogEnable(mode == "start");
        VIDuvuVezHooks hooks;
        hooks.prepareUiPackage = throwFromTheHook;
        VIDuvuVezHooks::install(hooks);
        KxIOSAPI::initializeKX();
        KxIOSAPI::waitForInitThread();
    }
    std::fputs("crash_probe: no crash\n", stderr);
    return 1;
}
