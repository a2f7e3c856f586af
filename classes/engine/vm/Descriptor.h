// Method descriptors: the parameter slots, their kinds and the return code that the
// interpreter and the native dispatch read from a descriptor such as "(IJ[I)V".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace descriptor {

// Kind of one parameter slot: how the argument is popped on entry.
enum ParamType : uint8_t { RefParam = 0, IntParam = 1, LongLow = 2, LongHigh = 3 };

// Return codes: 1 V, 2 B, 3 Z, 4 S, 5 I, 6 J, 7 L, 8 [; 0 for anything else.
enum ReturnType : int32_t {
    ReturnUnknown = 0,
    ReturnVoid = 1,
    ReturnByte = 2,
    ReturnBoolean = 3,
    ReturnShort = 4,
    ReturnInt = 5,
    ReturnLong = 6,
    ReturnObject = 7,
    ReturnArray = 8
};

// What a call's result leaves on the operand stack: nothing, an int (a boolean, byte, short,
// char or float: one word), a long (a double too: two words, one slot) or a reference.
enum class ResultSlot : uint8_t { None, Int, Long, Reference };

// A descriptor's return, read in this one place: its return code (C, F and D have none of their
// own) and what it leaves on the stack.
struct ReturnKind {
    ReturnType type;
    ResultSlot slot;
};

ReturnKind getReturnKind(std::string_view desc);
ReturnType getReturnType(std::string_view desc);

// One kind per parameter slot (a long takes two: LongHigh then LongLow). A "C", "F"
// or "D" parameter, or a character that has no place in a descriptor, logs
// "解析方法参数错误！！" and gives a reference slot.
std::vector<uint8_t> getParamTypes(std::string_view desc);

// The number of parameter slots (a long counts two).
int32_t getParamNum(std::string_view desc);

// The number of parameters, each one operand-stack value (a long too).
int32_t getParamCount(std::string_view desc);

}  // namespace descriptor
