// NativeValue: one element of the argument array that native methods with codes from
// 901 receive (AppstoreAPI and the ext interface), and the result they give back.
//
// An int, boolean, byte or short argument is a 32-bit number, a long a 64-bit
// number, a reference the object itself; a null reference is the null placeholder.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/engine/vm/ScriptObject.h"

struct NativeValue {
    enum class Kind : uint8_t { Null, Int, Long, Object };

    Kind kind = Kind::Null;
    int64_t number = 0;
    Ref<ScriptObject> object;

    static NativeValue null() { return {}; }
    static NativeValue ofInt(int32_t value) { return {Kind::Int, value, nullptr}; }
    static NativeValue ofLong(int64_t value) { return {Kind::Long, value, nullptr}; }
    static NativeValue ofObject(Ref<ScriptObject> value) {
        if (!value) return {};
        return {Kind::Object, 0, std::move(value)};
    }

    bool isNull() const { return kind == Kind::Null; }
    // The number's value (0 for null and objects).
    int32_t intValue() const {
        return kind == Kind::Int || kind == Kind::Long ? static_cast<int32_t>(number) : 0;
    }
    int64_t longValue() const { return kind == Kind::Int || kind == Kind::Long ? number : 0; }
};

using NativeArgs = std::vector<NativeValue>;
