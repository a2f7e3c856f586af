/*
 * Binds ext methods by looking them up in the native binding table. extClasses lists, once, the
 * class names of rows flagged for the ext interface. getMethodType tries the first listed class
 * whose simple name ends the requested class name, and logs and returns kNoNativeCode when there
 * is none or the method is not found there.
 */
#include "classes/engine/vm/ExtMethods.h"

#include <vector>

#include "classes/engine/vm/NativeBindingTable.h"

namespace {

// The ext classes in table order, which is the order their suffixes are tested in.
const std::vector<std::string_view>& extClasses() {
    static const std::vector<std::string_view> classes = [] {
        std::vector<std::string_view> found;
        for (const NativeMethodRow& row : NativeBindingTable::rows()) {
            if (!row.viaExtInterface) continue;
            // Only consecutive rows of one class collapse, so a class whose rows are apart is
            // listed twice.
            if (found.empty() || found.back() != row.className) found.push_back(row.className);
        }
        return found;
    }();
    return classes;
}

std::string_view simpleName(std::string_view className) {
    size_t slash = className.rfind('/');
    return slash == std::string_view::npos ? className : className.substr(slash + 1);
}

}  // namespace

int32_t ExtMethods::getMethodType(std::string_view className, std::string_view methodName,
                                  std::string_view descriptor) {
    for (std::string_view extClass : extClasses()) {
        // Suffix match: "a/b/Foo" matches a listed "x/Foo" through its simple name "Foo".
        if (!className.ends_with(simpleName(extClass))) continue;
        if (const NativeMethodRow* row = NativeBindingTable::findRow(extClass, methodName, descriptor)) {
            return row->code;
        }
        // Only the first class that matches by suffix is searched; a miss there stops the search.
        break;
    }
    NativeBindingTable::logUnresolvedMethod(className, methodName);
    return NativeBindingTable::kNoNativeCode;
}
