// Waits for tests of work done outside the test's own thread: a web engine's pages, requests,
// other threads' tasks. Such work holds a virtual clock still while it runs, so a span of the
// clock takes as much real time as that work does, which a busy machine may make long; and what
// it changes shows in its own time, so a test asks again until it shows.
#pragma once

#include <chrono>
#include <functional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace testing_support {

// Runs the main run loop until its clock has moved `span` on, however long the work under way
// holds it still meanwhile (a minute of real time at most); whether it did.
inline bool clockMovesOn(platform::Duration span) {
    platform::RunLoop& loop = platform::RunLoop::main();
    bool reached = false;
    platform::Timer end = loop.scheduleTimer(span, false, [&reached] { reached = true; });
    const bool moved = loop.runUntil([&reached] { return reached; }, std::chrono::minutes(1));
    end.cancel();
    return moved;
}

// Asks until the answer holds (each asking may run the run loop), for ten seconds of real
// time at most; whether it held.
inline bool asksUntil(const std::function<bool()>& holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        if (holds()) return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace testing_support
