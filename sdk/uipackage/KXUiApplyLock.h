// The process-wide lock that keeps the work on the installed UI package apart: an apply of an
// update holds it from start to end; a second apply, an integrity check and an update check
// only try it and stand back while it is held.
#pragma once

#include <mutex>

class KXUiApplyLock {
  public:
    static std::mutex& mutex() {
        static std::mutex lock;
        return lock;
    }
    // Held by this call's owner when owns_lock() is true.
    static std::unique_lock<std::mutex> tryLock() { return std::unique_lock<std::mutex>(mutex(), std::try_to_lock); }
};
