/*
 * Follows constant-pool links to the names an entry leads to, checking each entry's tag on the
 * way. Any broken link returns a reference to one static empty string rather than failing.
 */
#include "classes/engine/vm/Constant.h"

namespace {
const std::string& noName() {
    static const std::string empty;
    return empty;
}

const std::string& utf8Of(const Constant* entry) {
    return entry && entry->tag == Constant::Utf8 ? entry->utf8 : noName();
}

const Constant* nameAndType(const Constant& ref) {
    const Constant* nat = ref.constant2;
    return nat && nat->tag == Constant::NameAndType ? nat : nullptr;
}
}  // namespace

const std::string& Constant::className() const {
    // A Class entry's constant1 is its Utf8 name; a reference's constant1 is a Class, one step
    // further.
    if (tag == Class) return utf8Of(constant1);
    if (tag == Fieldref || tag == Methodref || tag == InterfaceMethodref) {
        const Constant* cls = constant1;
        return cls && cls->tag == Class ? utf8Of(cls->constant1) : noName();
    }
    return noName();
}

const std::string& Constant::memberName() const {
    const Constant* nat = nameAndType(*this);
    // A NameAndType's constant1 gives the name, its constant2 the descriptor.
    return nat ? utf8Of(nat->constant1) : noName();
}

const std::string& Constant::memberType() const {
    const Constant* nat = nameAndType(*this);
    return nat ? utf8Of(nat->constant2) : noName();
}
