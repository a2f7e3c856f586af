/*
 * Turns a method reference into a numeric code by matching it against rows expanded from
 * NativeMethods.def. bind picks a rule by class name: String and the two builder classes look up
 * their rows and fall back to kNotImplemented when none matches, base API classes match by
 * simple-name suffix, AppstoreAPI uses its own rows, other extAPI classes go to the ext interface,
 * and everything else gives kNoNativeCode. findRow is the lookup they share, and the two log
 * functions write the console lines that failures produce.
 */
#include "classes/engine/vm/NativeBindingTable.h"

#include <string>
#include <vector>

#include "classes/engine/vm/ExtMethodInterface.h"
#include "platform/foundation/Console.h"

namespace {

// Each def entry expands to one row in file order; the last field marks EXT_NATIVE_METHOD rows,
// which baseApiClasses leaves out.
constexpr NativeMethodRow kRows[] = {
#define NATIVE_METHOD(code, className, name, descriptor) {code, className, name, descriptor, false},
#define EXT_NATIVE_METHOD(code, className, name, descriptor) {code, className, name, descriptor, true},
#include "classes/engine/vm/NativeMethods.def"
};

constexpr std::string_view kStringClass = "java/lang/String";
constexpr std::string_view kStringBuilderClass = "java/lang/StringBuilder";
constexpr std::string_view kStringBufferClass = "java/lang/StringBuffer";
constexpr std::string_view kBaseApiPrefix = "scriptAPI/baseAPI";
constexpr std::string_view kExtApiPrefix = "scriptAPI/extAPI";
constexpr std::string_view kAppstoreClass = "scriptAPI/extAPI/AppstoreAPI";
constexpr std::string_view kScriptPrefix = "scriptPages";

// The part after the last slash, e.g. "a/b/C" gives "C"; a name with no slash comes back whole.
std::string_view simpleName(std::string_view className) {
    size_t slash = className.rfind('/');
    return slash == std::string_view::npos ? className : className.substr(slash + 1);
}

// The classes under scriptAPI/baseAPI in table order, which is the order their
// suffixes are tested in.
const std::vector<std::string_view>& baseApiClasses() {
    static const std::vector<std::string_view> classes = [] {
        std::vector<std::string_view> found;
        for (const NativeMethodRow& row : kRows) {
            if (row.viaExtInterface || !row.className.starts_with(kBaseApiPrefix)) continue;
            // Only neighbours are compared, so a class appears once as long as its rows sit
            // together in the table.
            if (found.empty() || found.back() != row.className) found.push_back(row.className);
        }
        return found;
    }();
    return classes;
}

int32_t bindStringClass(std::string_view rowClass, std::string_view className, std::string_view methodName,
                        std::string_view descriptor) {
    const NativeMethodRow* row = NativeBindingTable::findRow(rowClass, methodName, descriptor);
    if (row == nullptr) {
        NativeBindingTable::logBindingError(className, methodName, descriptor);
        return NativeBindingTable::kNotImplemented;
    }
    // A "*!" row still binds and its code is returned, but the reference is logged as well.
    if (row->descriptor == NativeBindingTable::kAnyOtherDescriptorReported) {
        NativeBindingTable::logBindingError(className, methodName, descriptor);
    }
    return row->code;
}

int32_t bindBaseApiClass(std::string_view className, std::string_view methodName,
                         std::string_view descriptor) {
    for (std::string_view apiClass : baseApiClasses()) {
        // The whole name is tested against each simple name, so the first table class that the
        // name ends with is taken.
        if (!className.ends_with(simpleName(apiClass))) continue;
        // Only the first matching suffix counts, found row or not.
        if (const NativeMethodRow* row = NativeBindingTable::findRow(apiClass, methodName, descriptor)) {
            return row->code;
        }
        break;
    }
    NativeBindingTable::logBindingError(className, methodName, descriptor);
    // Unlike the String classes, an unbound base API method gets kNoNativeCode, not
    // kNotImplemented.
    return NativeBindingTable::kNoNativeCode;
}

}  // namespace

std::span<const NativeMethodRow> NativeBindingTable::rows() {
    return kRows;
}

const NativeMethodRow* NativeBindingTable::findRow(std::string_view className, std::string_view methodName,
                                                   std::string_view descriptor) {
    const NativeMethodRow* markerRow = nullptr;
    for (const NativeMethodRow& row : kRows) {
        if (row.className != className || row.name != methodName) continue;
        // An exact descriptor wins even after a marker row was seen; otherwise the first marker
        // row is kept, e.g. rows "*" then "(I)V" give the "(I)V" row for descriptor "(I)V" and the
        // "*" row for "()V".
        if (row.descriptor == descriptor) return &row;
        bool isMarker = row.descriptor == kAnyDescriptor || row.descriptor == kAnyOtherDescriptorReported;
        if (isMarker && markerRow == nullptr) markerRow = &row;
    }
    return markerRow;
}

int32_t NativeBindingTable::bind(std::string_view className, std::string_view methodName,
                                 std::string_view descriptor, ExtMethodInterface* ext) {
    if (className == kStringClass) {
        return bindStringClass(kStringClass, className, methodName, descriptor);
    }
    if (className == kStringBuilderClass || className == kStringBufferClass) {
        // StringBuffer shares the StringBuilder rows; the real class name is passed on only for
        // the log line.
        return bindStringClass(kStringBuilderClass, className, methodName, descriptor);
    }
    if (className.starts_with(kBaseApiPrefix)) {
        return bindBaseApiClass(className, methodName, descriptor);
    }
    if (className.starts_with(kExtApiPrefix)) {
        // AppstoreAPI is resolved from the table here and never reaches the ext interface.
        if (className == kAppstoreClass) {
            if (const NativeMethodRow* row = findRow(kAppstoreClass, methodName, descriptor))
                return row->code;
            logUnresolvedMethod(className, methodName);
            return kNoNativeCode;
        }
        if (ext == nullptr) {
            platform::Console::log("获取外部解析接口为空！！！！！！！！！");
            return kNoNativeCode;
        }
        // Whatever code the ext interface returns is stored as the binding.
        return ext->getMethodType(className, methodName, descriptor);
    }
    if (!className.starts_with(kScriptPrefix)) {
        logBindingError(className, methodName, descriptor);
    }
    return kNoNativeCode;
}

void NativeBindingTable::logBindingError(std::string_view className, std::string_view methodName,
                                         std::string_view descriptor) {
    std::string line = "error:->设置方法索引编号错误 ";
    line.append(className).append(".").append(methodName).append(".").append(descriptor);
    platform::Console::log(line);
}

void NativeBindingTable::logUnresolvedMethod(std::string_view className, std::string_view methodName) {
    std::string line = "无法解析的方法 ";
    line.append(className).append(".").append(methodName);
    platform::Console::log(line);
}
