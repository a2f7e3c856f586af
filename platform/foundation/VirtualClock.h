// A clock for tests whose time moves only when told to. Monotonic and wall time advance
// together, so a timer that fires 2700 s later sees a timestamp 2700000 ms later. The run
// loop advances it when a blocking wait has nothing to run (see RunLoop.h); tests may also
// advance it directly. Safe to read from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/foundation/Clock.h"

namespace platform {

class VirtualClock final : public Clock {
  public:
    // 2023-11-14T22:13:20Z: a fixed, recent wall time so that timestamps are repeatable.
    static constexpr int64_t kDefaultStartWallMillis = 1'700'000'000'000;

    explicit VirtualClock(int64_t startWallMillis = kDefaultStartWallMillis);

    Duration now() const override;
    int64_t wallMillis() const override;
    VirtualClock* asVirtual() override { return this; }

    // Moves both clocks forward; a negative step is ignored (time never goes back).
    void advance(Duration step);
    // Moves both clocks forward to the instant; an instant in the past changes nothing.
    void advanceTo(Duration instant);
    // Sets the wall clock (as a user changing the device's date would); monotonic time stays.
    void setWallMillis(int64_t millis);

  private:
    std::atomic<int64_t> nowNanos_{0};
    std::atomic<int64_t> wallAtOriginMillis_;
};

}  // namespace platform
