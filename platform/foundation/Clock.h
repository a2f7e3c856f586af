// The one clock everything reads time from: a monotonic clock that drives timers and
// waits, and a wall clock (milliseconds since 1970) for timestamps. The process has one
// current clock, the system's by default; tests install a VirtualClock in its place so
// that minutes of timers run instantly and the same way every time.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Monotonic durations and instants (an instant is the duration since the clock's origin).
using Duration = std::chrono::nanoseconds;

// A duration given in (fractional) seconds, as interval settings and timer periods are.
Duration fromSeconds(double seconds);
double toSeconds(Duration duration);

class VirtualClock;

class Clock {
  public:
    virtual ~Clock() = default;

    // Monotonic time since the clock's origin; never goes backwards.
    virtual Duration now() const = 0;
    // Wall-clock time in milliseconds since 1970-01-01 UTC.
    virtual int64_t wallMillis() const = 0;

    // The virtual clock behind this one, for the run loop's virtual-time waits.
    virtual VirtualClock* asVirtual() { return nullptr; }

    // The process-wide current clock.
    static Clock& current();
    // Installs a clock as the current one; nullptr restores the system clock. The caller
    // keeps the clock alive while it is installed.
    static void setCurrent(Clock* clock);
};

// The real clock: steady_clock for monotonic time, system_clock for the wall.
class SystemClock final : public Clock {
  public:
    Duration now() const override;
    int64_t wallMillis() const override;
    static SystemClock& instance();
};

// Installs a clock for its own lifetime, then puts the previous one back.
class ClockOverride {
  public:
    explicit ClockOverride(Clock& clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

  private:
    Clock* previous_;
};

}  // namespace platform
