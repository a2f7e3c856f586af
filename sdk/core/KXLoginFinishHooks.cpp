/*
 * Keeps one process-wide set of login-finish hooks behind a mutex. The setters replace their pair
 * of callbacks in place, and current() hands out a copy. Callers invoke the copied callbacks
 * without holding the lock, so a hook may itself install or read hooks without deadlocking.
 */
#include "sdk/core/KXLoginFinishHooks.h"

#include <mutex>

namespace {

std::mutex& hooksMutex() {
    static std::mutex mutex;
    return mutex;
}

KXLoginFinishHooks& installed() {
    static KXLoginFinishHooks hooks;
    return hooks;
}

}  // namespace

// Returning by value means that a hook replaced later leaves a copy already taken unchanged.
KXLoginFinishHooks KXLoginFinishHooks::current() {
    std::lock_guard lock(hooksMutex());
    return installed();
}

void KXLoginFinishHooks::setFloatWindowShower(std::function<void(bool show)> shower,
                                              std::function<void(bool enabled)> interaction) {
    std::lock_guard lock(hooksMutex());
    installed().showFloatWindow = std::move(shower);
    installed().setFloatWindowInteraction = std::move(interaction);
}

void KXLoginFinishHooks::setTipsSequencer(std::function<bool()> isLoginFromSDK, std::function<void()> loginFinished) {
    std::lock_guard lock(hooksMutex());
    installed().isLoginFromSDK = std::move(isLoginFromSDK);
    installed().loginFinished = std::move(loginFinished);
}

void KXLoginFinishHooks::resetForTesting() {
    std::lock_guard lock(hooksMutex());
    installed() = {};
}
