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
    const Question first = lastNumber_ + 1;
    lastNumber_ += engineEvents(input);
    sent_.push_back({first, lastNumber_});
    if (owed_ == 0) {
        waited_ = {};
        lastLook_ = now;
    }
    ++owed_;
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

void PageInputQueue::ask(Question question) {
    // Set first: the answer may come at once.
    asked_ = question;
    sink_.ask(question);
}

void PageInputQueue::answered(Question question, Clock::time_point now) {
    // An answer about what a process that ended was sent tells nothing.
    if (asked_ != question) return;
    asked_.reset();
    bool owedHandled = false;
    while (!sent_.empty() && sent_.front().last <= question) {
        owedHandled = owedHandled || sent_.front().owed;
        if (sent_.front().owed) --owed_;
        sent_.pop_front();
    }
    // The engine's next event is in the process's hands by now.
    if (!sent_.empty()) ask(question + 1);
    if (!owedHandled) return;
    waited_ = {};
    lastLook_ = now;
    if (owed_ == 0) settle(now);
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
    for (Sent& sent : sent_)
        sent.owed = false;
    owed_ = 0;
    // The question out may never be answered (the page moved to another process before it
    // answered): it is put again, and the first answer counts.
    if (asked_) sink_.ask(*asked_);
    settle(now);
    return true;
}

void PageInputQueue::forgetOwed(Clock::time_point now) {
    sent_.clear();
    asked_.reset();
    owed_ = 0;
    settle(now);
}

}  // namespace platform::web
