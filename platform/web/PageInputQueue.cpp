#include "platform/web/PageInputQueue.h"

#include <algorithm>

namespace platform::web {

bool PageInputQueue::mayGo(const Input& input) const {
    if (owed_ == 0) return true;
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
    if (acknowledged(input)) {
        if (owed_ == 0) {
            waited_ = {};
            lastLook_ = now;
        }
        ++owed_;
        owedKind_ = input.kind;
    }
    if (goesAlone(input)) {
        aloneOwed_ = true;
        copyOwed_ = input.clipboard == ClipboardUse::Copy;
    }
    sink_.send(input);
}

void PageInputQueue::taken(Kind kind, Clock::time_point now) {
    // A stray acknowledgement (of events given up on) is not counted against later ones.
    if (owed_ == 0 || kind != owedKind_) return;
    waited_ = {};
    lastLook_ = now;
    if (--owed_ == 0) settle(now);
}

void PageInputQueue::settle(Clock::time_point now) {
    aloneOwed_ = false;
    if (copyOwed_) {
        copyOwed_ = false;
        sink_.copyTaken();
    }
    drain(now);
}

bool PageInputQueue::giveUpIfStalled(Clock::time_point now) {
    if (owed_ == 0) return false;
    waited_ += std::min<Clock::duration>(now - lastLook_, kLongestStep);
    lastLook_ = now;
    if (waited_ < kLongestWait) return false;
    forgetOwed(now);
    return true;
}

void PageInputQueue::forgetOwed(Clock::time_point now) {
    owed_ = 0;
    settle(now);
}

}  // namespace platform::web
