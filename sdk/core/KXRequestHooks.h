// What the request layer hands on after a successful reply: the session to the session
// refresher, and the update interval to the UI package check. The owners of those (the
// refresh and update-check controllers) install their hooks; until then nothing happens.
// Hooks are read as copies under a lock, so any thread may install or run them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct KXRequestHooks {
    // A session id and its lifetime in seconds (0 when the reply gave none).
    std::function<void(const std::string& sid, int64_t timeout)> refreshSid;
    // Whether a UI package check is due for an interval in hours (-1 unset).
    std::function<bool(int32_t updateFreq)> checkUpdateFreq;
    // Runs the shared UI package check.
    std::function<void()> updateMatchCheck;

    static KXRequestHooks current();
    static void install(KXRequestHooks hooks);
};
