// The process-wide clock and the system clock behind it by default.
#include "platform/foundation/Clock.h"

#include <atomic>
#include <cmath>

namespace platform {

namespace {

// A function-local static, so it starts out pointing at the system clock however early the first
// call comes; the acquire load in current() pairs with the release store in setCurrent(), so a
// clock installed on one thread is seen fully built on another.
std::atomic<Clock*>& currentClock() {
    static std::atomic<Clock*> clock{&SystemClock::instance()};
    return clock;
}

}  // namespace

Duration fromSeconds(double seconds) {
    // Beyond about 292 years a nanosecond count overflows; such a wait is "forever".
    constexpr double kLongest = 9.0e9;
    // NaN fails every comparison, so without this check it would reach the cast; it is taken as no
    // wait at all.
    if (std::isnan(seconds)) return Duration::zero();
    if (seconds >= kLongest) return Duration::max();
    if (seconds <= -kLongest) return Duration::min();
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

double toSeconds(Duration duration) {
    return std::chrono::duration<double>(duration).count();
}

Clock& Clock::current() {
    return *currentClock().load(std::memory_order_acquire);
}

void Clock::setCurrent(Clock* clock) {
    currentClock().store(clock != nullptr ? clock : &SystemClock::instance(), std::memory_order_release);
}

Duration SystemClock::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

int64_t SystemClock::wallMillis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

// The previous clock is read before the new one is installed, so nested overrides restore one
// another in reverse order.
ClockOverride::ClockOverride(Clock& clock) : previous_(&Clock::current()) {
    Clock::setCurrent(&clock);
}

ClockOverride::~ClockOverride() {
    Clock::setCurrent(previous_);
}

}  // namespace platform
