// Variable: the cell of one static field of a script class.
//
// The kind comes from the field's descriptor: "B", "S", "I", "Z" and "C" give an int
// cell, "J" a long cell, anything else a reference cell that owns its value. Every
// class that names the field shares the one cell its owner class holds.
#pragma once

#include <cstdint>
#include <string>

#include "classes/engine/vm/ScriptObject.h"

class Variable {
  public:
    enum ValueType : int32_t { IntValue = 0, LongValue = 1, ObjectValue = 2 };

    // A cell of the kind the descriptor names, holding 0 or null.
    Variable(std::string name, std::string type);

    static ValueType valueTypeOf(std::string_view descriptor);

    const std::string name;
    const std::string type;
    const ValueType valueType;
    int32_t intValue = 0;
    int64_t longValue = 0;
    Ref<ScriptObject> value;

    void setValue(ScriptObject* object) { value = Ref<ScriptObject>(object); }
};

inline Variable::ValueType Variable::valueTypeOf(std::string_view descriptor) {
    if (descriptor == "B" || descriptor == "S" || descriptor == "I" || descriptor == "Z" || descriptor == "C")
        return IntValue;
    if (descriptor == "J") return LongValue;
    return ObjectValue;
}

inline Variable::Variable(std::string name_, std::string type_)
    : name(std::move(name_)), type(std::move(type_)), valueType(valueTypeOf(type)) {}
