// The process-wide count of outside work in flight.
#include "platform/foundation/OutsideWork.h"

#include <atomic>

namespace platform {

namespace {

// One count for the whole process, changed by every OutsideWork and read by inFlight.
std::atomic<int> inFlightCount{0};

}  // namespace

OutsideWork::OutsideWork() {
    inFlightCount.fetch_add(1, std::memory_order_acq_rel);
}

OutsideWork::~OutsideWork() {
    end();
}

// The moved-from object is left inactive, so only one of the two decrements the count.
OutsideWork::OutsideWork(OutsideWork&& other) noexcept : active_(other.active_) {
    other.active_ = false;
}

OutsideWork& OutsideWork::operator=(OutsideWork&& other) noexcept {
    if (this != &other) {
        // The work this object held ends before it takes over the other's, so the count drops by
        // exactly one.
        end();
        active_ = other.active_;
        other.active_ = false;
    }
    return *this;
}

void OutsideWork::end() {
    // A second end, or the destructor after end, changes nothing.
    if (!active_) return;
    active_ = false;
    inFlightCount.fetch_sub(1, std::memory_order_acq_rel);
}

int OutsideWork::inFlight() {
    return inFlightCount.load(std::memory_order_acquire);
}

}  // namespace platform
