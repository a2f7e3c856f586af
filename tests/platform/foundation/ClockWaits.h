// A wait on the main run loop's clock for tests of work that holds a virtual clock still while
// it runs (a web engine's pages, requests, other threads' tasks): a span of the clock then takes
// as much real time as that work does, which a busy machine may make long.
#pragma once

#include <chrono>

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

}  // namespace testing_support
