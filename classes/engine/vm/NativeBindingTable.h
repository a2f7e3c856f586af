// The native binding table: turns a method reference of a script page (class, method
// name, descriptor) into the numeric method code that the native dispatch works on.
// Rows come from NativeMethods.def; the rules (exact String/builder classes, suffixes
// under scriptAPI/baseAPI, AppstoreAPI, the ext interface, script classes) and their
// console messages live here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class ExtMethodInterface;

// One row of NativeMethods.def.
struct NativeMethodRow {
    int32_t code;
    std::string_view className;
    std::string_view name;
    std::string_view descriptor;  // or one of the markers below
    bool viaExtInterface;         // an EXT_NATIVE_METHOD row
};

class NativeBindingTable {
  public:
    // A method reference not bound yet.
    static constexpr int32_t kUnbound = -1;
    // A script method, or a method that did not bind.
    static constexpr int32_t kNoNativeCode = 0;
    // A method of String, StringBuilder or StringBuffer that the engine does not implement.
    static constexpr int32_t kNotImplemented = 100;

    // Descriptor markers of the table (see NativeMethods.def).
    static constexpr std::string_view kAnyDescriptor = "*";
    static constexpr std::string_view kAnyOtherDescriptorReported = "*!";

    // Every row, in table order.
    static std::span<const NativeMethodRow> rows();

    // The row of exactly this class name (as the table spells it) matching name and
    // descriptor: an exact descriptor first, then a marker row; nullptr when none.
    static const NativeMethodRow* findRow(std::string_view className, std::string_view methodName,
                                          std::string_view descriptor);

    // The binding of one method reference (setMethodType): returns its method code and
    // logs what the rules say. ext may be null (no ext interface registered). Classes
    // under "scriptPages" give 0 silently; resolving them is the caller's business.
    static int32_t bind(std::string_view className, std::string_view methodName, std::string_view descriptor,
                        ExtMethodInterface* ext);

    // The console message of a method that does not bind.
    static void logBindingError(std::string_view className, std::string_view methodName,
                                std::string_view descriptor);
    // The console message of an extAPI method without a row.
    static void logUnresolvedMethod(std::string_view className, std::string_view methodName);
};
