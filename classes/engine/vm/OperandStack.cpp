#include "classes/engine/vm/OperandStack.h"

OperandStack::OperandStack() : slots_(new Slot[kCapacity]) {
    for (int32_t i = 0; i < kCapacity; ++i)
        slots_[i] = Slot::ofInt(0);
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
