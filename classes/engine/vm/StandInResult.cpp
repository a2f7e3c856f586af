/*
 * Maps a bound method's class and descriptor to the StandInResult the dispatch leaves on the
 * stack. The return kind is read once from the descriptor.
 */
#include "classes/engine/vm/StandInResult.h"

#include "classes/engine/vm/Descriptor.h"

namespace {

bool isBuilderClass(std::string_view className) {
    return className == "java/lang/StringBuilder" || className == "java/lang/StringBuffer";
}

// Either builder class is taken for either, as the binding takes them.
bool returnsABuilder(std::string_view descriptor) {
    return descriptor.ends_with(")Ljava/lang/StringBuilder;") ||
           descriptor.ends_with(")Ljava/lang/StringBuffer;");
}

}  // namespace

StandInResult standInResultOf(std::string_view className, std::string_view descriptor) {
    switch (descriptor::getReturnKind(descriptor).slot) {
        case descriptor::ResultSlot::Int:
            return StandInResult::Int;
        case descriptor::ResultSlot::Long:
            return StandInResult::Long;
        case descriptor::ResultSlot::Reference:
            // Receiver only when both the class and the return type are builder classes, in either
            // pairing: a StringBuffer method returning StringBuilder still gives Receiver. Any
            // other reference return gives Null.
            return isBuilderClass(className) && returnsABuilder(descriptor) ? StandInResult::Receiver
                                                                            : StandInResult::Null;
        case descriptor::ResultSlot::None:
            break;
    }
    // Reached for a void return, ResultSlot::None.
    return StandInResult::Nothing;
}
