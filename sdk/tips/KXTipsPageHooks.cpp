/*
 * Keeps one process-wide set of hooks behind a mutex: install replaces the whole set, and current
 * returns a copy, so hooks run without the lock held.
 */
#include "sdk/tips/KXTipsPageHooks.h"

#include <mutex>

namespace {

std::mutex& hooksMutex() {
    static std::mutex mutex;
    return mutex;
}

KXTipsPageHooks& installed() {
    static KXTipsPageHooks hooks;
    return hooks;
}

}  // namespace

KXTipsPageHooks KXTipsPageHooks::current() {
    std::lock_guard lock(hooksMutex());
    return installed();
}

void KXTipsPageHooks::install(KXTipsPageHooks hooks) {
    std::lock_guard lock(hooksMutex());
    installed() = std::move(hooks);
}
