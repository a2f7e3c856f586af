#include "classes/engine/vm/OperandStack.h"

#include <cstdlib>
#include <new>
#include <type_traits>

// Zeroed memory is int 0 in every slot; calloc gives the megabyte fresh from the system,
// already zero, so start-up does not write it.
OperandStack::OperandStack() : slots_(static_cast<Slot*>(std::calloc(kCapacity, sizeof(Slot)))) {
    static_assert(std::is_trivially_copyable_v<Slot> && static_cast<int>(StackKind::Int) == 0);
    if (!slots_) throw std::bad_alloc();
}

OperandStack::~OperandStack() {
    resetTo(0);
}

void OperandStack::resetTo(int32_t base) {
    if (base < 0) base = 0;
    while (top_ > base)
        slots_[top_--].clear();
}

void OperandStack::overflow() {
    throw ScriptError("operand stack overflow");
}

void OperandStack::underflow() {
    throw ScriptError("operand stack underflow");
}
