#include "classes/engine/api/BaseUtil.h"

#include "classes/engine/vm/PageRunner.h"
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

bool BaseUtil::invokeNative(int32_t code) {
    switch (code) {
        case 465: {
            Ref<ScriptObject> text = PageRunner::popObj();
            println(asString(text.get()));
            return true;
        }
        case 466: {
            Ref<ScriptObject> text = PageRunner::popObj();
            print(asString(text.get()));
            return true;
        }
        default:
            return false;
    }
}
