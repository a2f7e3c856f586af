#include "platform/foundation/MainThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/foundation/RunLoop.h"

namespace platform {

bool isMainThread() {
    // On Linux the first thread's id is the process id.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

void runOnMainThread(std::function<void()> task) {
    if (isMainThread()) {
        task();
    } else {
        RunLoop::main().post(std::move(task));
    }
}

}  // namespace platform
