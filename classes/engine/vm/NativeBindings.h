// NativeBindings: which function runs each native method code. The String and builder
// rows are always bound; the API classes hand over one table each at start-up (install),
// and every binding is checked against the descriptor of each row of NativeMethods.def
// with its code before any of them runs. A disagreement is a start-up failure that names
// the row. Lookups are one array index; calls allocate nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classes/engine/vm/NativeAdapter.h"

// The bindings of one API class.
struct NativeClassBindings {
    std::span<const NativeBinding> bindings;
    // Run before each call of one of the class's codes (state the class adopts lazily).
    void (*beforeEachCall)() = nullptr;
};

class NativeBindings {
  public:
    // Codes run from 1 to 2000 (NativeBindingTable).
    static constexpr int32_t kMaxCode = 2000;

    // What is wrong with binding these tables besides the String rows, one line per
    // problem naming the row: a function whose types disagree with a row's descriptor, a
    // marker row ("*", "*!") bound to a function, a code bound twice or a code no row has.
    static std::vector<std::string> check(std::span<const NativeClassBindings> tables);

    // Binds these tables besides the String rows, replacing every earlier table. Throws
    // std::logic_error listing the problems check finds, binding nothing new.
    static void install(std::span<const NativeClassBindings> tables);

    // The binding of the code, or null.
    static const NativeBinding* find(int32_t code);

    // Runs the code's function on the operand stack for a call through the method reference;
    // false, having popped nothing, when the code is not bound.
    static bool invokeFromStack(int32_t code, const Constant& methodRef) {
        return invokeFromStack(code, native::Call{&methodRef, {}});
    }
    // The same for a call of that descriptor.
    static bool invokeFromStack(int32_t code, std::string_view descriptor) {
        return invokeFromStack(code, native::Call{nullptr, descriptor});
    }
    // Runs the code's function on an argument array; false when the code is not bound.
    static bool invokeFromArray(int32_t code, const NativeArgs& args, NativeValue& result);

    // Signature letters of a row's descriptor as a bound function must spell them, "(TII)Z":
    // a receiver first for a method, "?" for a type no C++ type stands for (F, D).
    static std::string expectedSignature(std::string_view descriptor, char receiver = 0);

    // One slot of the table: the binding and its class's hook.
    struct Entry {
        const NativeBinding* binding = nullptr;
        void (*before)() = nullptr;
    };
    using Entries = std::array<Entry, kMaxCode + 1>;

  private:
    static bool invokeFromStack(int32_t code, const native::Call& call) {
        if (static_cast<uint32_t>(code) > static_cast<uint32_t>(kMaxCode)) return false;
        const Entry& entry = entries_[static_cast<size_t>(code)];
        if (!entry.binding) return false;
        if (entry.before) entry.before();
        entry.binding->fromStack(*entry.binding, code, call);
        return true;
    }

    // Indexed by code; the String rows from the start.
    static Entries entries_;
};
