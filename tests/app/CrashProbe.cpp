// A program linked as stage is (stage_add_executable) that crashes on purpose with the SDK's
// crash capture installed, so that tests see the crash line the product itself writes.
//   crash_probe HOME exception   a hook called by an SDK request controller throws
//   crash_probe HOME signal      a write to a bad address
// The error log goes under HOME/Documents/KXGSDKLog/errorlog.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/foundation/UserDefaults.h"
#include "sdk/core/KXBaseRequestController.h"
#include "sdk/core/KXCrashException.h"
#include "sdk/core/KXRequestHooks.h"

namespace {

// A plain function is no class's frame: the crash line names the SDK method that called it.
[[noreturn]] void throwFromTheHook() {
    throw std::runtime_error("the probe's `hook` failed");
}

volatile int* const g_badAddress = reinterpret_cast<int*>(16);

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: crash_probe HOME exception|signal\n", stderr);
        return 2;
    }
    platform::UserDefaults::setStandardHome(argv[1]);
    KXCrashException::cacheSignals();
    const std::string mode = argv[2];
    if (mode == "exception") {
        KXRequestHooks hooks;
        hooks.updateMatchCheck = throwFromTheHook;
        KXRequestHooks::install(hooks);
        std::make_shared<KXBaseRequestController>()->updateMatchAndDownloadPackage();
    } else if (mode == "signal") {
        *g_badAddress = 1;
    }
    std::fputs("crash_probe: no crash\n", stderr);
    return 1;
}
