// A clock for tests whose time moves only when told to.
#include "platform/foundation/VirtualClock.h"

namespace platform {

// Monotonic time starts at zero, and wall time is kept as an offset from it so that both move
// together.
VirtualClock::VirtualClock(int64_t startWallMillis) : wallAtOriginMillis_(startWallMillis) {}

Duration VirtualClock::now() const {
    return Duration(nowNanos_.load(std::memory_order_acquire));
}

int64_t VirtualClock::wallMillis() const {
    // Whole elapsed milliseconds are added to the wall value at monotonic zero; for example,
    // 1,500,000 ns elapsed adds 1 ms.
    return wallAtOriginMillis_.load(std::memory_order_acquire) +
           nowNanos_.load(std::memory_order_acquire) / 1'000'000;
}

void VirtualClock::advance(Duration step) {
    if (step <= Duration::zero()) return;
    nowNanos_.fetch_add(step.count(), std::memory_order_acq_rel);
}

void VirtualClock::advanceTo(Duration instant) {
    int64_t target = instant.count();
    int64_t seen = nowNanos_.load(std::memory_order_acquire);
    // The loop only raises the value. It retries when another thread changed it and stops once the
    // stored value reaches the target, so concurrent calls never move time back.
    while (seen < target && !nowNanos_.compare_exchange_weak(seen, target, std::memory_order_acq_rel)) {
    }
}

void VirtualClock::setWallMillis(int64_t millis) {
    // Subtracting the elapsed milliseconds makes wallMillis() return millis at once, and later
    // advances add to it.
    wallAtOriginMillis_.store(millis - nowNanos_.load(std::memory_order_acquire) / 1'000'000,
                              std::memory_order_release);
}

}  // namespace platform
