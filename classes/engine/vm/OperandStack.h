// OperandStack: the single process-wide stack on which every call, argument and
// result travels, between script code and native code alike.
//
// Natives pop their arguments last first and push at most one result. A push
// increments the top first, so entry 0 is never used. The stack is large and every
// push and pop is bounds-checked: overflow or underflow is a ScriptError that ends
// the frame, never a write outside the stack. A pop of the wrong kind gives 0 or
// null, never a stale value.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "classes/engine/vm/ScriptError.h"
#include "classes/engine/vm/Slot.h"

class OperandStack {
  public:
    static constexpr int32_t kCapacity = 64 * 1024;

    OperandStack();
    ~OperandStack();
    OperandStack(const OperandStack&) = delete;
    OperandStack& operator=(const OperandStack&) = delete;

    void push(ScriptObject* object) {
        checkRoom();
        retainObject(object);
        slots_[++top_] = Slot::adoptRef(object);
    }
    void pushInt(int32_t value) {
        checkRoom();
        slots_[++top_] = Slot::ofInt(value);
    }
    void pushLong(int64_t value) {
        checkRoom();
        slots_[++top_] = Slot::ofLong(value);
    }

    void pop() {
        checkDepth();
        slots_[top_--].clear();
    }
    Ref<ScriptObject> popObj() {
        checkDepth();
        Slot& s = slots_[top_--];
        if (s.kind == StackKind::Reference) {
            ScriptObject* object = s.o;
            s.kind = StackKind::Int;
            return Ref<ScriptObject>::adopt(object);
        }
        return nullptr;
    }
    int32_t popInt() {
        checkDepth();
        Slot& s = slots_[top_--];
        int32_t value = s.asInt();
        s.clear();
        return value;
    }
    int64_t popLong() {
        checkDepth();
        Slot& s = slots_[top_--];
        int64_t value = s.asLong();
        s.clear();
        return value;
    }

    // The entry at the top, for tests and the shuffles; index 0 is below the first entry.
    int32_t top() const { return top_; }
    const Slot& at(int32_t index) const { return slots_[index]; }
    Slot* slots() { return slots_.get(); }

    // Drops every entry above base (a call's return, or the frame guard with 0).
    void resetTo(int32_t base);
    void setTopUnchecked(int32_t top) { top_ = top; }

    [[noreturn]] static void overflow();
    [[noreturn]] static void underflow();

  private:
    void checkRoom() const {
        if (top_ >= kCapacity - 1) overflow();
    }
    void checkDepth() const {
        if (top_ <= 0) underflow();
    }

    struct FreeSlots {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    std::unique_ptr<Slot[], FreeSlots> slots_;
    int32_t top_ = 0;
};
