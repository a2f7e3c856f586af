#include "classes/engine/vm/StandInResult.h"

namespace {

bool isBuilderClass(std::string_view className) {
    return className == "java/lang/StringBuilder" || className == "java/lang/StringBuffer";
}

}  // namespace

StandInResult standInResultOf(std::string_view className, std::string_view descriptor) {
    const size_t close = descriptor.find(')');
    if (close == std::string_view::npos || close + 1 >= descriptor.size()) return StandInResult::Nothing;
    const std::string_view result = descriptor.substr(close + 1);
    switch (result.front()) {
        case 'B':
        case 'C':
        case 'F':
        case 'I':
        case 'S':
        case 'Z':
            return StandInResult::Int;
        case 'D':
        case 'J':
            return StandInResult::Long;
        case 'L':
            // Either builder class is taken for either, as the binding takes them.
            if (isBuilderClass(className) &&
                (result == "Ljava/lang/StringBuilder;" || result == "Ljava/lang/StringBuffer;"))
                return StandInResult::Receiver;
            return StandInResult::Null;
        case '[':
            return StandInResult::Null;
        default:
            return StandInResult::Nothing;
    }
}
