// Constant: one entry of a script class's constant pool, with the caches the
// interpreter fills on first use (the native binding code of a Methodref, its
// resolved script target, the static cell of a Fieldref, the string of an ldc).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "classes/engine/vm/ScriptString.h"
#include "classes/engine/vm/StandInResult.h"

class Method;
class PageRunner;
class Variable;

struct Constant {
    enum Tag : int32_t {
        Empty = 0,
        Utf8 = 1,
        Integer = 3,
        Float = 4,
        Long = 5,
        Double = 6,
        Class = 7,
        String = 8,
        Fieldref = 9,
        Methodref = 10,
        InterfaceMethodref = 11,
        NameAndType = 12
    };

    int32_t tag = Empty;
    // Utf8: the text (null when the bytes were not valid modified UTF-8), and its UTF-8 form.
    std::optional<std::u16string> text;
    std::string utf8;
    int32_t int1 = 0;
    int64_t long1 = 0;
    uint16_t short1 = 0;
    uint16_t short2 = 0;
    bool hasIndex1 = false;
    bool hasIndex2 = false;
    Constant* constant1 = nullptr;
    Constant* constant2 = nullptr;

    // Methodref: native method code, -1 until bound.
    int32_t methodType = -1;
    // Methodref with code 100: what the call leaves in place of its result.
    StandInResult standIn = StandInResult::Nothing;
    // Methodref with code 0: the resolved script target.
    Method* method = nullptr;
    PageRunner* pageClass = nullptr;
    // Fieldref: the static cell, once resolved.
    Variable* field = nullptr;
    // String: the script string, made on the first ldc.
    Ref<ScriptString> string;

    // A method reference: of a class, or of an interface (its static methods).
    bool isMethodRef() const { return tag == Methodref || tag == InterfaceMethodref; }

    // Names through the pool; empty when the entry does not lead there.
    const std::string& className() const;   // Class, Fieldref, Methodref: the class's internal name
    const std::string& memberName() const;  // Fieldref, Methodref: the member's name
    const std::string& memberType() const;  // Fieldref, Methodref: the member's descriptor
};
