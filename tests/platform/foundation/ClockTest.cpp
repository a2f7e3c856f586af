/*
 * Checks the conversion from seconds to Duration, which saturates and turns NaN into zero, and
 * VirtualClock, whose monotonic and wall times advance together. It also checks that nested
 * ClockOverride objects install their clock as Clock::current() and restore the previous one in
 * reverse order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/VirtualClock.h"

namespace {

using namespace std::chrono_literals;
using platform::Clock;
using platform::Duration;

// 1/60 s truncates to 16'666'666 ticks, the same unit in which 500ms compares equal. ±1e300 s
// saturate to Duration::max()/min(), and NaN gives 0s.
TEST(Clock, SecondsConvertBothWaysAndAbsurdValuesSaturate) {
    struct Case {
        double seconds;
        Duration expected;
    };
    const Case cases[] = {
        {1.0 / 60, Duration(16'666'666)},
        {0.5, 500ms},
        {2700, 2700s},
        {0, 0s},
        {-1, -1s},
        {1e300, Duration::max()},
        {-1e300, Duration::min()},
        {std::nan(""), 0s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(platform::fromSeconds(c.seconds), c.expected);
    }
    EXPECT_DOUBLE_EQ(platform::toSeconds(1500ms), 1.5);
}

// advance(-5s) and advanceTo(10s) from 60s are both ignored. advanceTo(2760s) moves 2700s, so the
// wall time becomes 61'500 + 2'700'000 = 2'761'500.
TEST(Clock, VirtualClockMovesMonotonicAndWallTimeTogetherAndNeverBack) {
    platform::VirtualClock clock(1'500);  // 1.5 s after the epoch
    EXPECT_EQ(clock.now(), 0s);
    EXPECT_EQ(clock.wallMillis(), 1'500);
    clock.advance(60s);
    EXPECT_EQ(clock.now(), 60s);
    EXPECT_EQ(clock.wallMillis(), 61'500);
    clock.advance(-5s);
    clock.advanceTo(10s);
    EXPECT_EQ(clock.now(), 60s);
    clock.advanceTo(2760s);
    EXPECT_EQ(clock.wallMillis(), 2'761'500);
    clock.setWallMillis(1'000'000);  // the device's date changed; monotonic time did not
    EXPECT_EQ(clock.now(), 2760s);
    EXPECT_EQ(clock.wallMillis(), 1'000'000);
    clock.advance(1s);
    EXPECT_EQ(clock.wallMillis(), 1'001'000);
}

// Only a VirtualClock answers asVirtual(); the system clock gives nullptr. Its wall time is in
// milliseconds since the epoch, hence the large lower bound.
TEST(Clock, OverrideInstallsAndRestoresTheCurrentClock) {
    Clock& system = Clock::current();
    EXPECT_EQ(system.asVirtual(), nullptr);
    {
        platform::VirtualClock outer;
        platform::ClockOverride useOuter(outer);
        EXPECT_EQ(&Clock::current(), &outer);
        {
            platform::VirtualClock inner;
            platform::ClockOverride useInner(inner);
            EXPECT_EQ(Clock::current().asVirtual(), &inner);
        }
        EXPECT_EQ(&Clock::current(), &outer);
    }
    EXPECT_EQ(&Clock::current(), &system);
    Duration before = system.now();
    EXPECT_GE(system.now(), before);
    EXPECT_GT(system.wallMillis(), 1'600'000'000'000);
}

}  // namespace
