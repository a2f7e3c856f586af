#include "sdk/core/KXRequestHooks.h"

#include <mutex>

namespace {

std::mutex& hooksMutex() {
    static std::mutex mutex;
    return mutex;
}

KXRequestHooks& installed() {
    static KXRequestHooks* hooks = new KXRequestHooks;  // used until the process ends
    return *hooks;
}

}  // namespace

KXRequestHooks KXRequestHooks::current() {
    std::lock_guard lock(hooksMutex());
    return installed();
}

void KXRequestHooks::install(KXRequestHooks hooks) {
    std::lock_guard lock(hooksMutex());
    installed() = std::move(hooks);
}
