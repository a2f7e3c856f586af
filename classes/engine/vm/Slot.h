// Slot: one script value on the operand stack or in a local variable.
//
// Values have three kinds and no floating point: a reference (a string, builder,
// array, engine object or null), a 32-bit int (booleans, bytes, shorts and chars
// too) and a 64-bit long, which takes one slot. A reference slot owns a count on
// its object.
#pragma once

#include <cstdint>

#include "classes/engine/vm/ScriptObject.h"

// Int is 0, so that zeroed memory is a stack of int 0 slots.
enum class StackKind : uint8_t { Int = 0, Reference = 1, Long = 2 };

struct Slot {
    union {
        int32_t i;
        int64_t l;
        ScriptObject* o;
    };
    StackKind kind;

    static Slot ofInt(int32_t value) {
        Slot s;
        s.l = 0;
        s.i = value;
        s.kind = StackKind::Int;
        return s;
    }
    static Slot ofLong(int64_t value) {
        Slot s;
        s.l = value;
        s.kind = StackKind::Long;
        return s;
    }
    // Takes over a count the caller holds (or null).
    static Slot adoptRef(ScriptObject* object) {
        Slot s;
        s.l = 0;
        s.o = object;
        s.kind = StackKind::Reference;
        return s;
    }

    // The value read as each kind; a slot of another kind reads 0 or null.
    int32_t asInt() const { return kind == StackKind::Int ? i : 0; }
    int64_t asLong() const { return kind == StackKind::Long ? l : 0; }
    ScriptObject* asRef() const { return kind == StackKind::Reference ? o : nullptr; }

    // Drops the count of a reference slot.
    void clear() {
        if (kind == StackKind::Reference) releaseObject(o);
        l = 0;
        kind = StackKind::Int;
    }
    // Adds to the int the slot holds, in place (iinc). A slot holding a reference (only a
    // hand-made page increments one) reads 0 and lets its count go.
    void incrementInt(int32_t by) {
        if (kind == StackKind::Reference) [[unlikely]]
            clear();
        *this = ofInt(static_cast<int32_t>(static_cast<uint32_t>(asInt()) + static_cast<uint32_t>(by)));
    }
    // A copy of this slot with its own count.
    Slot copy() const {
        if (kind == StackKind::Reference) retainObject(o);
        return *this;
    }
};
