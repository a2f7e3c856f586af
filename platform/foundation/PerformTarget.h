// The receiver of delayed calls (RunLoop::performAfter). An object that schedules calls
// on itself holds one as a member; when the object is destroyed the target goes with it,
// and every call still aimed at it is dropped instead of reaching a destroyed object.
#pragma once

#include <memory>

namespace platform {

class PerformTarget {
  public:
    PerformTarget() : token_(std::make_shared<char>(0)) {}
    // A copy is a different receiver: calls aimed at the original are not the copy's.
    PerformTarget(const PerformTarget&) : PerformTarget() {}
    PerformTarget& operator=(const PerformTarget&) { return *this; }

    // The run loop holds this weakly; it expires with the target.
    std::weak_ptr<const void> token() const { return token_; }
    const void* identity() const { return token_.get(); }

  private:
    std::shared_ptr<const char> token_;
};

}  // namespace platform
