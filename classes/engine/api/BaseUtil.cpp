/*
 * Prints script text to the console and builds BaseUtil's dispatch table, which binds the script
 * codes 465 and 466 to println and print. A null text prints as "null".
 */
#include "classes/engine/api/BaseUtil.h"

#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"

namespace {
std::string textOf(const ScriptString* text) {
    return text ? text->utf8() : std::string("null");
}
}  // namespace

void BaseUtil::println(const ScriptString* text) {
    platform::Console::print(textOf(text) + "\n");
}

void BaseUtil::print(const ScriptString* text) {
    platform::Console::print(textOf(text));
}

// The array is a function-local static, so the table returned on each call refers to the same
// rows.
NativeClassBindings BaseUtil::nativeBindings() {
    static const NativeBinding rows[] = {
        native::bind(465, &println),
        native::bind(466, &print),
    };
    return {rows};
}
