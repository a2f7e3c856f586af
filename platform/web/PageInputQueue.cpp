#include "platform/web/PageInputQueue.h"

#include <algorithm>

namespace platform::web {

bool PageInputQueue::mayGo(const Input& input) const {
    if (sent_.empty()) return true;
    if (aloneOwed_ || goesAlone(input)) return false;
    return input.kind == owedKind_;
}

void PageInputQueue::add(const Input& input, Clock::time_point now) {
    waiting_.push_back(input);
    drain(now);
}

void PageInputQueue::drain(Clock::time_point now) {
    // Events added while one is sent are this loop's.
    if (draining_) return;
    draining_ = true;
    while (!waiting_.empty() && mayGo(waiting_.front())) {
        const Input input = waiting_.front();
        waiting_.pop_front();
        send(input, now);
    }
    draining_ = false;
}

void PageInputQueue::send(const Input& input, Clock::time_point now) {
    const EventNumber first = lastNumber_ + 1;
    lastNumber_ += engineEvents(input);
    if (sent_.empty()) progressed(now);
    sent_.push_back({first, lastNumber_});
    owedKind_ = input.kind;
    if (goesAlone(input)) {
        aloneOwed_ = true;
        copyOwed_ = input.clipboard == ClipboardUse::Copy;
    }
    sink_.send(input);
    // With no question out, every earlier event was handled, so this one is in the process's
    // hands now; otherwise it is asked about in its turn.
    if (!asked_) ask(first);
}

void PageInputQueue::ask(EventNumber after) {
    // Set first: the answer may come at once.
    asked_ = after;
    sink_.ask(after);
}

void PageInputQueue::progressed(Clock::time_point now) {
    waited_ = {};
    lastLook_ = now;
    stallTold_ = false;
}

void PageInputQueue::answered(EventNumber after, Clock::time_point now) {
    // An answer put again, or about what a process that ended was sent, tells nothing new.
    if (asked_ != after) return;
    asked_.reset();
    progressed(now);
    while (!sent_.empty() && sent_.front().last <= after)
        sent_.pop_front();
    // The engine's next event is in the process's hands by now.
    if (!sent_.empty()) {
        ask(after + 1);
        return;
    }
    settle(now);
}

void PageInputQueue::settle(Clock::time_point now) {
    aloneOwed_ = false;
    if (copyOwed_) {
        copyOwed_ = false;
        sink_.copyTaken();
    }
    drain(now);
}

bool PageInputQueue::stallHoldsInput(Clock::time_point now) {
    if (sent_.empty()) return false;
    const bool stalledBefore = waited_ >= kStallTime;
    waited_ += std::min<Clock::duration>(now - lastLook_, kLongestStep);
    lastLook_ = now;
    if (waited_ < kStallTime) return false;
    // At a stall's start, the question out is put again: it may never be answered (the page
    // moved to another process before it answered), and the first answer counts.
    if (!stalledBefore && asked_) sink_.ask(*asked_);
    if (stallTold_ || waiting_.empty()) return false;
    stallTold_ = true;
    return true;
}

void PageInputQueue::forgetOwed(Clock::time_point now) {
    sent_.clear();
    asked_.reset();
    progressed(now);
    settle(now);
}

}  // namespace platform::web
