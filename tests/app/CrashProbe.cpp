// A program linked as stage is (stage_add_executable) that crashes on purpose, so that tests
// see the crash line the product itself writes.
//   crash_probe HOME exception      crash capture on; a hook called by an SDK request controller throws
//   crash_probe HOME signal         crash capture on; a write to a bad address
//   crash_probe HOME start          the game's SDK start thread (initializeKX), whose first step
//                                   throws; the SDK's start-up hooks the crashes itself
//   crash_probe HOME start-no-log   the same with the game's crash logs off
//   crash_probe HOME threads        crash capture on; eight threads throw out of their bodies at
//                                   once, each a reason of 3000 times a letter of its own (a-h)
// The error log goes under HOME/Documents/KXGSDKLog/errorlog.
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: crash_probe HOME exception|signal|start|start-no-log|threads\n", stderr);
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
