// NativeApi: where the native dispatch finds the script API classes.
//
// Each API class registers one entry point for its codes. A stack entry point pops
// its arguments from the operand stack, calls its class operation and pushes the
// result; it answers false for a code it does not implement, having popped nothing.
// AppstoreAPI takes the argument array instead. Tests swap entry points to record
// calls; an unregistered class behaves as one that implements nothing.
#pragma once

#include <cstdint>

#include "classes/engine/vm/NativeValue.h"

enum class NativeApiClass : int32_t {
    BaseExt,
    BaseInput,
    BaseIO,
    BasePaint,
    BaseMath,
    BaseRes,
    BaseUtil,
    Count
};

using NativeStackEntry = bool (*)(int32_t code);
using NativeArrayEntry = bool (*)(int32_t code, const NativeArgs& args, NativeValue& result);

class NativeApi {
  public:
    static void setEntry(NativeApiClass apiClass, NativeStackEntry entry);
    static NativeStackEntry entry(NativeApiClass apiClass);
    static void setAppstoreEntry(NativeArrayEntry entry);
    static NativeArrayEntry appstoreEntry();

    // The API class of a code from 101 to 900, or Count when no class owns it.
    static NativeApiClass classOf(int32_t code);
};
