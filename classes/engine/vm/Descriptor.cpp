/*
 * Reads method descriptors: the return kind from the character after ')', and the parameters
 * through forEachParam. Each parameter is reduced to the one letter that decides its kind, and the
 * three counting functions differ only in what they do with that letter.
 */
#include "classes/engine/vm/Descriptor.h"

#include "platform/foundation/Console.h"

namespace descriptor {

ReturnKind getReturnKind(std::string_view desc) {
    size_t close = desc.find(')');
    // A missing ')' or nothing after it gives an unknown code and no stack slot.
    if (close == std::string_view::npos || close + 1 >= desc.size()) return {ReturnUnknown, ResultSlot::None};
    // Example: "(IJ)V" has ')' at 3, so 'V' at 4 gives ReturnVoid with no slot.
    switch (desc[close + 1]) {
        case '[':
            return {ReturnArray, ResultSlot::Reference};
        case 'V':
            return {ReturnVoid, ResultSlot::None};
        case 'B':
            return {ReturnByte, ResultSlot::Int};
        case 'Z':
            return {ReturnBoolean, ResultSlot::Int};
        case 'S':
            return {ReturnShort, ResultSlot::Int};
        case 'I':
            return {ReturnInt, ResultSlot::Int};
        case 'J':
            return {ReturnLong, ResultSlot::Long};
        case 'L':
            return {ReturnObject, ResultSlot::Reference};
        case 'C':
        case 'F':
            return {ReturnUnknown, ResultSlot::Int};
        case 'D':
            return {ReturnUnknown, ResultSlot::Long};
        default:
            return {ReturnUnknown, ResultSlot::None};
    }
}

ReturnType getReturnType(std::string_view desc) {
    return getReturnKind(desc).type;
}

namespace {

// Walks the parameters of a descriptor, calling onParam with the character that decides each
// one's kind: 'L' for any reference (an object or an array of anything), else its own letter.
template <class OnParam>
void forEachParam(std::string_view desc, OnParam onParam) {
    size_t i = desc.find('(');
    if (i == std::string_view::npos) return;
    ++i;
    while (i < desc.size() && desc[i] != ')') {
        const char c = desc[i];
        // Remembered before skipping brackets: "[[I" reports 'L' although the letter reached is
        // 'I'.
        const bool array = c == '[';
        while (i < desc.size() && desc[i] == '[')
            ++i;
        if (i < desc.size() && desc[i] == 'L') {
            const size_t end = desc.find(';', i);
            // An object type without ';' ends the walk after reporting it.
            i = end == std::string_view::npos ? desc.size() : end + 1;
            onParam('L');
            continue;
        }
        ++i;
        onParam(array ? 'L' : c);
    }
}

}  // namespace

std::vector<uint8_t> getParamTypes(std::string_view desc) {
    std::vector<uint8_t> types;
    forEachParam(desc, [&](char kind) {
        switch (kind) {
            case 'L':
                types.push_back(RefParam);
                break;
            case 'B':
            case 'I':
            case 'S':
            case 'Z':
                types.push_back(IntParam);
                break;
            case 'J':
                // High is pushed before Low, matching the slot order the interpreter pops.
                types.push_back(LongHigh);
                types.push_back(LongLow);
                break;
            default:
                platform::Console::log("解析方法参数错误！！");
                types.push_back(RefParam);
                break;
        }
    });
    return types;
}

int32_t getParamNum(std::string_view desc) {
    // Counting only: the same walk without its message.
    int32_t slots = 0;
    // Example: "(IJ[I)V" counts 1 + 2 + 1 = 4 slots, while getParamCount gives 3.
    forEachParam(desc, [&](char kind) { slots += kind == 'J' ? 2 : 1; });
    return slots;
}

int32_t getParamCount(std::string_view desc) {
    int32_t count = 0;
    forEachParam(desc, [&](char) { ++count; });
    return count;
}

}  // namespace descriptor
