#include "platform/foundation/MainThread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool isMainThread() {
    // On Linux the first thread's id is the process id.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

}  // namespace platform
