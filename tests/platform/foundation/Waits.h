// Waits for tests of work done outside the test's own thread: a web engine's pages, requests,
// other threads' tasks. Such work holds a virtual clock still while it runs, so a span of the
// clock takes as much real time as that work does, which a busy machine may make long; and what
// it changes shows in its own time, so a test asks again until it shows.
#pragma once

#include <chrono>
#include <functional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/RunLoop.h"

namespace testing_support {

// How long a test waits for a state before it gives up. Every wait ends as soon as its state
// holds; only a state that never comes reaches this, however busy the machine.
inline constexpr std::chrono::minutes kGiveUp{1};

// Runs the main run loop, its clock free to move (timers, slides and the game's frames come as
// they would), until `done` holds; whether it did.
inline bool loopUntil(const std::function<bool()>& done) {
    return platform::RunLoop::main().runUntil(done, kGiveUp);
}

// Runs the main run loop until `done` holds, its virtual clock held still meanwhile: what `done`
// waits for is done in other processes or threads, in real time. Whether it held.
inline bool waitOutside(const std::function<bool()>& done) {
    platform::OutsideWork outside;
    return loopUntil(done);
}

// Runs the main run loop until its clock has moved `span` on, however long the work under way
// holds it still meanwhile; whether it did.
inline bool clockMovesOn(platform::Duration span) {
    platform::RunLoop& loop = platform::RunLoop::main();
    bool reached = false;
    platform::Timer end = loop.scheduleTimer(span, false, [&reached] { reached = true; });
    const bool moved = loop.runUntil([&reached] { return reached; }, kGiveUp);
    end.cancel();
    return moved;
}

// Asks until the answer holds (each asking may run the run loop); whether it held.
inline bool asksUntil(const std::function<bool()>& holds) {
    const auto until = std::chrono::steady_clock::now() + kGiveUp;
    do {
        if (holds()) return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace testing_support
