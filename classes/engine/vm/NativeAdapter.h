// NativeAdapter: binds a native method code to a plain C++ function by the function's own
// signature. One adapter moves the arguments of every call off the operand stack (or out of
// the argument array of codes from 901) into typed parameters, calls the function and pushes
// its result by the result's type; API classes never pop or push by hand.
//
// Parameter and result types, by the Java descriptor:
//
//   descriptor            parameter                      result
//   I, S, B, C            int32_t                        int32_t
//   Z                     bool                           bool
//   J                     int64_t                        int64_t
//   Ljava/lang/String;    ScriptString* (may be null)    Ref<ScriptString>
//   any array             NSBaseArray* (may be null)     Ref<NSBaseArray>
//   other object          ScriptObject* (may be null)    Ref<ScriptObject>
//   V                                                    void
//
// ScriptObject* (and Ref<ScriptObject>) also stands for a string or an array. Pointer
// parameters may be const. A value of the wrong kind on the stack arrives as 0 or null.
//
// Binding rows, one line each, in one table per API class:
//
//   native::bind(255, &BasePaint::setColor)
//   native::bind(271, native::overload<const ScriptString*, int32_t, int32_t, int32_t, int32_t>(
//                         &BasePaint::drawImage))
//   native::method(26, &length)        // an instance method: the receiver is the first parameter
//   native::handler(51, &construct)    // takes the stack as it is (marker rows)
//   native::placeholder(393, &answer)  // a handler that a later bind of the code replaces
//
// NativeBindings checks every binding against its rows' descriptors at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/NativeValue.h"
#include "classes/engine/vm/OperandStack.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"

struct NativeBinding;

namespace native {

// Any function pointer, turned back into its own type by the adapter that was made with it.
using ErasedFn = void (*)();
// A row that takes the stack as it is: the code and the call's descriptor.
using Handler = void (*)(int32_t code, std::string_view descriptor);

using StackInvoker = void (*)(const NativeBinding& binding, int32_t code, std::string_view descriptor);
using ArrayInvoker = NativeValue (*)(const NativeBinding& binding, const NativeArgs& args);

// How a binding reads its arguments.
enum class Form : uint8_t {
    Function,     // static: the parameters are the descriptor's
    Method,       // with a receiver: the receiver, then the descriptor's parameters
    Handler,      // the stack as it is
    Placeholder,  // a handler standing in until the code is bound for real
};

// Kind letters of a signature: I int, Z boolean, J long, T string, A array, O any reference
// (V void, for results).
template <class T>
struct Arg;

template <>
struct Arg<int32_t> {
    static constexpr char kKind = 'I';
    using Held = int32_t;
    static Held pop(OperandStack& st) { return st.popInt(); }
    static Held from(const NativeValue& v) { return v.intValue(); }
    static int32_t get(Held h) { return h; }
};

template <>
struct Arg<bool> {
    static constexpr char kKind = 'Z';
    using Held = bool;
    static Held pop(OperandStack& st) { return st.popInt() != 0; }
    static Held from(const NativeValue& v) { return v.intValue() != 0; }
    static bool get(Held h) { return h; }
};

template <>
struct Arg<int64_t> {
    static constexpr char kKind = 'J';
    using Held = int64_t;
    static Held pop(OperandStack& st) { return st.popLong(); }
    static Held from(const NativeValue& v) { return v.longValue(); }
    static int64_t get(Held h) { return h; }
};

// A reference argument is held by a counted reference for the length of the call.
template <char Kind, class T, T* (*Cast)(ScriptObject*)>
struct RefArg {
    static constexpr char kKind = Kind;
    using Held = Ref<ScriptObject>;
    static Held pop(OperandStack& st) { return st.popObj(); }
    static Held from(const NativeValue& v) { return v.object; }
    static T* get(const Held& h) { return Cast(h.get()); }
};

inline ScriptObject* anyObject(ScriptObject* object) {
    return object;
}

template <>
struct Arg<ScriptString*> : RefArg<'T', ScriptString, &asString> {};
template <>
struct Arg<const ScriptString*> : RefArg<'T', ScriptString, &asString> {};
template <>
struct Arg<NSBaseArray*> : RefArg<'A', NSBaseArray, &asArray> {};
template <>
struct Arg<const NSBaseArray*> : RefArg<'A', NSBaseArray, &asArray> {};
template <>
struct Arg<ScriptObject*> : RefArg<'O', ScriptObject, &anyObject> {};
template <>
struct Arg<const ScriptObject*> : RefArg<'O', ScriptObject, &anyObject> {};

template <class R>
struct Result;

template <>
struct Result<void> {
    static constexpr char kKind = 'V';
};

template <>
struct Result<int32_t> {
    static constexpr char kKind = 'I';
    static void push(OperandStack& st, int32_t r) { st.pushInt(r); }
    static NativeValue value(int32_t r) { return NativeValue::ofInt(r); }
};

template <>
struct Result<bool> {
    static constexpr char kKind = 'Z';
    static void push(OperandStack& st, bool r) { st.pushInt(r ? 1 : 0); }
    static NativeValue value(bool r) { return NativeValue::ofInt(r ? 1 : 0); }
};

template <>
struct Result<int64_t> {
    static constexpr char kKind = 'J';
    static void push(OperandStack& st, int64_t r) { st.pushLong(r); }
    static NativeValue value(int64_t r) { return NativeValue::ofLong(r); }
};

template <char Kind, class T>
struct RefResult {
    static constexpr char kKind = Kind;
    static void push(OperandStack& st, const Ref<T>& r) { st.push(r.get()); }
    static NativeValue value(Ref<T> r) { return NativeValue::ofObject(Ref<ScriptObject>(r)); }
};

template <>
struct Result<Ref<ScriptString>> : RefResult<'T', ScriptString> {};
template <>
struct Result<Ref<NSBaseArray>> : RefResult<'A', NSBaseArray> {};
template <>
struct Result<Ref<ScriptObject>> : RefResult<'O', ScriptObject> {};

// The signature a function's types spell, such as "(TII)Z".
template <class R, class... A>
struct Signature {
    static constexpr std::array<char, sizeof...(A) + 4> kText = {'(', Arg<A>::kKind..., ')', Result<R>::kKind,
                                                                 '\0'};
};

template <class R, class... A>
R callWith(R (*fn)(A...), std::tuple<typename Arg<A>::Held...>& held) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return fn(Arg<A>::get(std::get<I>(held))...);
    }(std::index_sequence_for<A...>{});
}

// Pops the arguments, last first, calls, and pushes the result.
template <class R, class... A>
void fromStack(const NativeBinding& binding, int32_t, std::string_view);

// Reads the arguments from the array in declaration order (a missing one is 0 or null),
// calls, and gives the result as a value (null for void).
template <class R, class... A>
NativeValue fromArray(const NativeBinding& binding, const NativeArgs& args);

}  // namespace native

// One bound code. Made by the functions of namespace native; the tables holding them live
// for the whole run.
struct NativeBinding {
    int32_t code = 0;
    native::Form form = native::Form::Function;
    native::ErasedFn fn = nullptr;
    native::StackInvoker fromStack = nullptr;
    native::ArrayInvoker fromArray = nullptr;
    // The kinds of the function's parameters and result, "(TII)Z"; empty for handlers.
    std::string_view signature;
};

namespace native {

template <class R, class... A>
void fromStack(const NativeBinding& binding, int32_t, std::string_view) {
    auto fn = reinterpret_cast<R (*)(A...)>(binding.fn);
    OperandStack& st = PageRunner::stack();
    std::tuple<typename Arg<A>::Held...> held;
    // The last parameter is on top: fill the tuple from its end.
    [&]<size_t... I>(std::index_sequence<I...>) {
        constexpr size_t n = sizeof...(I);
        ((std::get<n - 1 - I>(held) = Arg<std::tuple_element_t<n - 1 - I, std::tuple<A...>>>::pop(st)), ...);
    }(std::index_sequence_for<A...>{});
    if constexpr (std::is_void_v<R>) {
        callWith(fn, held);
    } else {
        Result<R>::push(st, callWith(fn, held));
    }
}

template <class R, class... A>
NativeValue fromArray(const NativeBinding& binding, const NativeArgs& args) {
    auto fn = reinterpret_cast<R (*)(A...)>(binding.fn);
    std::tuple<typename Arg<A>::Held...> held;
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((std::get<I>(held) = I < args.size() ? Arg<A>::from(args[I]) : Arg<A>::from(NativeValue::null())), ...);
    }(std::index_sequence_for<A...>{});
    if constexpr (std::is_void_v<R>) {
        callWith(fn, held);
        return NativeValue::null();
    } else {
        return Result<R>::value(callWith(fn, held));
    }
}

inline void fromHandler(const NativeBinding& binding, int32_t code, std::string_view descriptor) {
    reinterpret_cast<Handler>(binding.fn)(code, descriptor);
}

inline NativeValue handlerFromArray(const NativeBinding&, const NativeArgs&) {
    return NativeValue::null();
}

// A static native method: its parameters are the descriptor's.
template <class R, class... A>
NativeBinding bind(int32_t code, R (*fn)(A...)) {
    return {code,
            Form::Function,
            reinterpret_cast<ErasedFn>(fn),
            &fromStack<R, A...>,
            &fromArray<R, A...>,
            std::string_view(Signature<R, A...>::kText.data())};
}

// An instance method: the receiver (below the arguments on the stack) is the first parameter.
template <class R, class... A>
NativeBinding method(int32_t code, R (*fn)(A...)) {
    NativeBinding binding = bind(code, fn);
    binding.form = Form::Method;
    return binding;
}

// A row whose stack effect depends on the call's descriptor: it pops and pushes itself.
inline NativeBinding handler(int32_t code, Handler fn) {
    return {code, Form::Handler, reinterpret_cast<ErasedFn>(fn), &fromHandler, &handlerFromArray, {}};
}

// A handler that keeps a row's stack even until the row is bound for real; a bind of the
// same code replaces it.
inline NativeBinding placeholder(int32_t code, Handler fn) {
    NativeBinding binding = handler(code, fn);
    binding.form = Form::Placeholder;
    return binding;
}

// Picks one of several overloads by its parameter types (its result type is deduced).
template <class... A>
struct Overload {
    template <class R>
    constexpr auto operator()(R (*fn)(A...)) const {
        return fn;
    }
};
template <class... A>
inline constexpr Overload<A...> overload{};

// A row kept for older scripts that has no effect: takes its arguments, gives nothing.
template <class... A>
void noEffect(A...) {}

}  // namespace native
