// The interpreter: PageRunner::invokeMethod runs one method of a script class on the
// shared operand stack.
//
// Code is pre-decoded (Method::prepare) and dispatched through one dense table of
// handler addresses generated from Opcodes.def (computed goto). A computed goto out of
// a block runs no destructors, so handlers end the scope of any Ref before they
// dispatch. The stack pointer lives in a local variable and is written back around
// every call out. A call of a script method already run once stays in the loop: the
// caller's place goes on a preallocated call-record stack and the callee runs in the
// same C++ frame, so script recursion costs no C++ stack. Each call takes its locals
// from one preallocated locals stack and fills them by the plan its method made at
// decoding; no call allocates. Slow paths (messages, arrays, first calls, natives)
// stay out of the loop.
#include <sys/resource.h>

#include <cstring>
#include <limits>
#include <type_traits>

#include "classes/engine/vm/FusedOpcodes.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/PageRunner.h"
#include "platform/foundation/Console.h"

#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace {

constexpr int32_t kMaxCallDepth = 10000;
// Calls that enter the loop from C++ (the first call of a method, natives calling
// back, class initialisers) nest as C++ calls, so they may use the thread's stack up
// to its limit less 1 MB for the natives the deepest call runs: runaway recursion is
// a script error, never a crash.
uintptr_t nativeStackBudget() {
    static const uintptr_t budget = [] {
        rlimit limit{};
        uintptr_t bytes = 8u << 20;
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) bytes = limit.rlim_cur;
        return bytes > (2u << 20) ? bytes - (1u << 20) : bytes / 2;
    }();
    return budget;
}

[[noreturn]] __attribute__((noinline)) void throwTooDeep(int32_t depth, const std::string& cls,
                                                         const std::string& method) {
    throw ScriptError(std::string("script calls nested too deep (")
                          .append(std::to_string(depth))
                          .append(") in ")
                          .append(cls)
                          .append(".")
                          .append(method));
}
[[noreturn]] __attribute__((noinline)) void throwLocalsExhausted(const std::string& method) {
    throw ScriptError("script locals exhausted in " + method);
}
constexpr int32_t kLocalsCapacity = 256 * 1024;
// Larger arrays are refused rather than risking the process on one script statement.
constexpr int64_t kMaxArrayElements = 16 * 1024 * 1024;

// A script call made inside the loop: where its return resumes the caller.
struct CallRecord {
    Method* method;
    PageRunner* runner;
    const Insn* resume;  // the caller's invoke instruction
    Slot* locals;
    Slot* bottom;
};

// A call sets all its locals when it opens (openCall), so the locals stack needs no
// filling. Locals not in use never hold a reference: a return releases the locals its
// method can store references in, and an error releases all of the unwound calls'.
struct CallStack {
    std::unique_ptr<Slot[]> locals{new Slot[kLocalsCapacity]};
    std::unique_ptr<CallRecord[]> records{new CallRecord[kMaxCallDepth]};
    int32_t localsTop = 0;
    int32_t depth = 0;
    uintptr_t stackBase = 0;  // the stack address of the outermost call
};

CallStack& callStack() {
    static CallStack calls;
    return calls;
}

// Opens a call of m whose arguments end at sp: takes its locals, moves the arguments
// into them by the method's plan and starts the rest at int 0. Returns the locals; sp
// ends below the arguments. Checks everything before it changes anything.
inline Slot* openCall(CallStack& calls, const Method& m, Slot* stackBottom, Slot*& sp) {
    const int32_t count = m.localsSize();
    if (UNLIKELY(calls.localsTop + count > kLocalsCapacity)) throwLocalsExhausted(m.name);
    const ArgumentMove* const moves = m.argumentMoves().data();
    const int32_t n = m.argumentCount();
    if (UNLIKELY(sp - stackBottom < n)) OperandStack::underflow();
    Slot* const locals = &calls.locals[calls.localsTop];
    calls.localsTop += count;
    ++calls.depth;
    Slot* arg = sp - n;
    for (int32_t k = 0; k < n; ++k) {
        const ArgumentMove& move = moves[k];
        Slot& s = *++arg;
        Slot& local = locals[move.local];
        if (LIKELY(s.kind == move.kind)) {
            // Field by field: the value was just pushed, and a copy of the whole slot
            // would wait for the stores of its parts.
            if (move.kind == StackKind::Int)
                local = Slot::ofInt(s.i);
            else
                local = move.kind == StackKind::Long ? Slot::ofLong(s.l) : Slot::adoptRef(s.o);
        } else {
            // A value of another kind reads 0 or null, as a pop of the wrong kind does.
            s.clear();
            local = move.kind == StackKind::Long ? Slot::ofLong(0) : Slot::ofInt(0);
            if (move.kind == StackKind::Reference) local = Slot::adoptRef(nullptr);
        }
        s.kind = StackKind::Int;  // a reference's count went with it
    }
    for (uint16_t i : m.unfilledLocals())
        locals[i] = Slot::ofInt(0);
    sp -= n;
    return locals;
}

// openCall for a method whose arguments are all ints, argument k going to local k, where
// the call site proved the entries on top ints: they move without checks.
inline Slot* openIntCall(CallStack& calls, const Method& m, Slot*& sp) {
    const int32_t count = m.localsSize();
    if (UNLIKELY(calls.localsTop + count > kLocalsCapacity)) throwLocalsExhausted(m.name);
    Slot* const locals = &calls.locals[calls.localsTop];
    calls.localsTop += count;
    ++calls.depth;
    const int32_t n = m.intArgumentCount();
    sp -= n;
    for (int32_t k = 0; k < n; ++k)
        locals[k] = Slot::ofInt(sp[k + 1].i);
    for (uint16_t i : m.unfilledLocals())
        locals[i] = Slot::ofInt(0);
    return locals;
}

// Ends a call: releases the references its locals hold and gives the locals back.
inline void closeCall(CallStack& calls, const Method& m, Slot* locals) {
    for (uint16_t i : m.referenceLocals())
        locals[i].clear();
    calls.localsTop -= m.localsSize();
    --calls.depth;
}

inline int32_t takeInt(Slot*& sp) {
    Slot& s = *sp--;
    if (LIKELY(s.kind == StackKind::Int)) return s.i;
    s.clear();
    return 0;
}
inline int64_t takeLong(Slot*& sp) {
    Slot& s = *sp--;
    if (LIKELY(s.kind == StackKind::Long)) return s.l;
    s.clear();
    return 0;
}
// The reference on top, with its count handed to the caller (null for another kind).
inline ScriptObject* takeRef(Slot*& sp) {
    Slot& s = *sp--;
    if (LIKELY(s.kind == StackKind::Reference)) {
        s.kind = StackKind::Int;
        return s.o;
    }
    return nullptr;
}
// The entry on top where the method's KindProof showed its kind: fused instructions only.
inline int32_t provenInt(Slot*& sp) {
    return (sp--)->i;
}
inline int64_t provenLong(Slot*& sp) {
    return (sp--)->l;
}
inline void putInt(Slot*& sp, int32_t v) {
    *++sp = Slot::ofInt(v);
}
inline void putLong(Slot*& sp, int64_t v) {
    *++sp = Slot::ofLong(v);
}
inline void putRef(Slot*& sp, ScriptObject* owned) {
    *++sp = Slot::adoptRef(owned);
}

inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int64_t wrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t wrapSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t wrapMul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Division by zero gives 0 and the remainder the dividend; MIN / -1 gives MIN.
template <class T>
inline T safeDiv(T a, T b) {
    if (b == 0) return 0;
    if (b == -1) return wrapSub(T(0), a);
    return a / b;
}
template <class T>
inline T safeRem(T a, T b) {
    if (b == 0) return a;
    if (b == -1) return 0;
    return a % b;
}

// The int or long operator of a fused family index (the order of the FUSED_OPCODE rows); a
// shift's count is the right operand's low bits.
template <class T>
inline T applyOperator(uint8_t family, T a, T b) {
    using Bits = std::make_unsigned_t<T>;
    constexpr T kShiftMask = sizeof(T) * 8 - 1;
    switch (family) {
        case 0:
            return wrapAdd(a, b);
        case 1:
            return wrapSub(a, b);
        case 2:
            return wrapMul(a, b);
        case 3:
            return safeDiv(a, b);
        case 4:
            return safeRem(a, b);
        case 5:
            return a & b;
        case 6:
            return a | b;
        case 7:
            return a ^ b;
        case 8:
            return static_cast<T>(static_cast<Bits>(a) << (b & kShiftMask));
        case 9:
            return a >> (b & kShiftMask);
        default:
            return static_cast<T>(static_cast<Bits>(a) >> (b & kShiftMask));
    }
}

bool sameValue(ScriptObject* top, ScriptObject* other) {
    if (!top) return false;
    if (top == other) return true;
    ScriptString* a = asString(top);
    ScriptString* b = asString(other);
    return a && b && a->equals(*b);
}

void reportNullArray() {
    static uint64_t count = 0;
    if (++count <= 5 || count % 1000 == 0)
        platform::Console::logf("array access on null (%llu so far)", static_cast<unsigned long long>(count));
}

void checkArrayLength(int64_t elements) {
    if (elements > kMaxArrayElements)
        throw ScriptError("array of " + std::to_string(elements) + " elements is too large");
}

Ref<NSBaseArray> multiArray(int32_t type, const int32_t* counts, int32_t d, int32_t level) {
    int32_t dimension = d - level;
    auto array = NSBaseArray::initWithInfo(type, counts[level], dimension);
    if (dimension > 1) {
        for (int32_t i = 0; i < counts[level]; ++i)
            array->setArrayValue(i, multiArray(type, counts, d, level + 1).get());
    }
    return array;
}

// Slow paths of the loop, out of line. Each takes the stack entries it works on; the
// caller moves the stack pointer.
namespace arrayops {

__attribute__((noinline)) int32_t nullArrayInt() {
    reportNullArray();
    return 0;
}

NSBaseArray* arrayIn(const Slot& slot) {
    NSBaseArray* array = asArray(slot.asRef());
    if (!array) reportNullArray();
    return array;
}

// top[-1]: array, top[0]: index. Both entries are cleared.
__attribute__((noinline)) int64_t loadLong(Slot* top) {
    NSBaseArray* array = arrayIn(top[-1]);
    int64_t value = array ? array->getLongValue(top[0].asInt()) : 0;
    top[0].clear();
    top[-1].clear();
    return value;
}

// The element with a count of its own.
__attribute__((noinline)) ScriptObject* loadRef(Slot* top) {
    NSBaseArray* array = arrayIn(top[-1]);
    int32_t index = top[0].asInt();
    ScriptObject* element = nullptr;
    if (array && array->getDimension() > 1)
        element = array->getArrayValue(index);
    else if (array && array->getType() == NSBaseArray::Object)
        element = array->getObjValue(index);
    else if (array)
        element = array->getStringValue(index);
    retainObject(element);
    top[0].clear();
    top[-1].clear();
    return element;
}

// top[-2]: array, top[-1]: index, top[0]: value. All three entries are cleared.
__attribute__((noinline)) void storeInt(Slot* top) {
    if (NSBaseArray* array = arrayIn(top[-2])) array->setValue(top[-1].asInt(), top[0].asInt());
    top[0].clear();
    top[-1].clear();
    top[-2].clear();
}

__attribute__((noinline)) void storeLong(Slot* top) {
    if (NSBaseArray* array = arrayIn(top[-2])) array->setValue(top[-1].asInt(), top[0].asLong());
    top[0].clear();
    top[-1].clear();
    top[-2].clear();
}

__attribute__((noinline)) void storeRef(Slot* top) {
    NSBaseArray* array = arrayIn(top[-2]);
    int32_t index = top[-1].asInt();
    ScriptObject* value = top[0].asRef();
    if (array && array->getDimension() > 1)
        array->setArrayValue(index, value);
    else if (array && array->getType() == NSBaseArray::Object)
        array->setObjValue(index, value);
    else if (array)
        array->setStringValue(index, value);
    top[0].clear();
    top[-1].clear();
    top[-2].clear();
}

// Replaces the entry with the array's length.
__attribute__((noinline)) int32_t length(Slot* top) {
    NSBaseArray* array = arrayIn(top[0]);
    int32_t n = array ? array->getLength() : 0;
    top[0].clear();
    return n;
}

// newarray: a new array with a count of its own, or null for char, float and double.
__attribute__((noinline)) ScriptObject* newArray(int32_t jvmType, int32_t count) {
    int32_t type = 0;
    switch (jvmType) {
        case 4:
        case 8:
            type = NSBaseArray::Byte;
            break;
        case 9:
            type = NSBaseArray::Short;
            break;
        case 10:
            type = NSBaseArray::Int;
            break;
        case 11:
            type = NSBaseArray::Long;
            break;
        default:
            break;
    }
    if (type == 0) {
        // char, float and double arrays do not exist here; null keeps the stack balanced.
        platform::Console::log("error");
        return nullptr;
    }
    checkArrayLength(count);
    return NSBaseArray::initWithInfo(type, count).leak();
}

__attribute__((noinline)) ScriptObject* newObjectArray(int32_t type, int32_t dimension, int32_t count) {
    if (type == 0) {
        platform::Console::log("不支持的对象数组构造");
        return nullptr;
    }
    checkArrayLength(count);
    return NSBaseArray::initWithInfo(type, count, dimension).leak();
}

// multianewarray: counts[0..d-1] hold the lengths, outermost first; the entries are cleared.
__attribute__((noinline)) ScriptObject* newMultiArray(int32_t type, int32_t d, Slot* counts,
                                                      const Constant& cls) {
    int32_t lengths[5] = {0, 0, 0, 0, 0};
    for (int32_t i = 0; i < d; ++i) {
        if (i < 5) lengths[i] = counts[i].asInt();
        counts[i].clear();
    }
    if (d > 5) {
        platform::Console::log("不支持维数大于5的多维数组!");
        return nullptr;
    }
    if (type == 0) {
        platform::Console::logf("Cann't allocate such type array: %s", cls.className().c_str());
        return nullptr;
    }
    int64_t total = 1;
    for (int32_t i = 0; i < d; ++i) {
        total *= lengths[i] > 0 ? lengths[i] : 1;
        checkArrayLength(total);
    }
    return d == 0 ? nullptr : multiArray(type, lengths, d, 0).leak();
}

// if_acmp: top[-1] and top[0] compared by value and cleared.
__attribute__((noinline)) bool takeTwoAndCompare(Slot* top) {
    bool equal = sameValue(top[0].asRef(), top[-1].asRef());
    top[0].clear();
    top[-1].clear();
    return equal;
}

// ldc of a String entry: the pool's string, made once, with a count for the stack.
__attribute__((noinline)) ScriptObject* constantString(Constant& c) {
    if (!c.string && c.constant1 && c.constant1->tag == Constant::Utf8 && c.constant1->text)
        c.string = ScriptString::make(*c.constant1->text);
    retainObject(c.string.get());
    return c.string.get();
}

__attribute__((noinline)) void storeCell(Variable* cell, ScriptObject* owned) {
    cell->value = Ref<ScriptObject>::adopt(owned);
}

}  // namespace arrayops

}  // namespace

Slot PageRunner::invokeMethod(Method* method) {
    Slot result = Slot::ofInt(0);
    if (!method || method->codeSize() == 0) return result;
    if (!method->prepare()) return result;

    CallStack& calls = callStack();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (calls.depth == 0) calls.stackBase = here;
    if (calls.depth >= kMaxCallDepth ||
        (calls.stackBase > here && calls.stackBase - here > nativeStackBudget()))
        throwTooDeep(calls.depth, className_, method->name);

    OperandStack& st = stack();
    Slot* const S = st.slots();
    Slot* const spMax = S + OperandStack::kCapacity - 1;
    Slot* sp = S + st.top();
    // The calls below this one stay as they are whatever happens in it.
    const int32_t entryDepth = calls.depth;
    const int32_t entryLocalsTop = calls.localsTop;
    Slot* locals = openCall(calls, *method, S, sp);
    st.setTopUnchecked(static_cast<int32_t>(sp - S));

    // The running call: its method, class, code and where its stack starts. A call made
    // in the loop changes them; its return restores them from its CallRecord.
    Method* m = method;
    PageRunner* self = this;
    Slot* bottom = sp;
    const Insn* code = m->insns().data();
    const int32_t* switches = m->switchData().data();
    const int64_t* longConstants = m->longConstants().data();
    Constant* pool = constantPool.data();
    const Insn* in = code;
    // The operands a run hands to its outer operator's handler (tail_*).
    int32_t tailLeft = 0, tailRight = 0;
    int64_t tailLeftLong = 0, tailRightLong = 0;

    // One handler per code, in code order: the page's opcodes 0-201, the unused 202-255,
    // then the fused and quickened forms from 256. Constant data, made by the compiler.
#define SILENT_2 &&op_silent, &&op_silent,
#define SILENT_8 SILENT_2 SILENT_2 SILENT_2 SILENT_2
    static const void* const table[] = {
#define OPCODE(code, mnemonic, length, handler, doc) &&op_##handler,
#define FUSED_OPCODE(code, name, doc)
#include "classes/engine/vm/Opcodes.def"
#undef OPCODE
        SILENT_8 SILENT_8 SILENT_8 SILENT_8 SILENT_8 SILENT_8 SILENT_2 SILENT_2 SILENT_2
#define OPCODE(code, mnemonic, length, handler, doc)
#define FUSED_OPCODE(code, name, doc) &&op_##name,
#include "classes/engine/vm/Opcodes.def"
#undef OPCODE
    };
#undef SILENT_2
#undef SILENT_8
    static_assert(sizeof table / sizeof table[0] == kOpcodeCount, "one handler per code");
    // The method is threaded on its first run: each instruction keeps its handler's address.
    if (UNLIKELY(!method->isThreaded())) method->thread(table);

// The instruction pointer is the only cursor: one register fewer in the loop. The empty
// asm asks for the locals in a register at every dispatch, which keeps the
// compiler from spilling them in this large function.
#define GOTO(target)                \
    do {                            \
        in = (target);              \
        __asm__("" : "+r"(locals)); \
        goto * in->handler;         \
    } while (0)
#define NEXT() GOTO(in + 1)
// A call never pops below its own base: what lies there belongs to its caller.
#define NEED(n) \
    if (UNLIKELY(sp - bottom < (n))) OperandStack::underflow()
#define ROOM(n) \
    if (UNLIKELY(sp + (n) > spMax)) OperandStack::overflow()
#define JUMP(cond)                    \
    do {                              \
        if (cond) GOTO(code + in->a); \
        NEXT();                       \
    } while (0)
// Before an int or long store into a local: a reference the local held lets go.
#define RELEASE_OLD_REFERENCE(l)                                     \
    do {                                                             \
        if (UNLIKELY((l).kind == StackKind::Reference)) (l).clear(); \
    } while (0)
#define SYNC() st.setTopUnchecked(static_cast<int32_t>(sp - S))
#define RELOAD() sp = S + st.top()
// Makes the running call the one m and self name, at its first instruction.
#define ENTER_CODE()                               \
    do {                                           \
        code = m->insns().data();                  \
        switches = m->switchData().data();         \
        longConstants = m->longConstants().data(); \
        pool = self->constantPool.data();          \
    } while (0)
#define INT_BINARY(expr)         \
    do {                         \
        NEED(2);                 \
        int32_t b = takeInt(sp); \
        int32_t a = takeInt(sp); \
        putInt(sp, (expr));      \
        NEXT();                  \
    } while (0)
#define LONG_BINARY(expr)         \
    do {                          \
        NEED(2);                  \
        int64_t b = takeLong(sp); \
        int64_t a = takeLong(sp); \
        putLong(sp, (expr));      \
        NEXT();                   \
    } while (0)
#define LONG_SHIFT(expr)          \
    do {                          \
        NEED(2);                  \
        int32_t b = takeInt(sp);  \
        int64_t a = takeLong(sp); \
        putLong(sp, (expr));      \
        NEXT();                   \
    } while (0)

    try {
        goto * in->handler;

    op_silent:
    op_silent_operands:
    op_fused_skip:
        NEXT();
    op_report:
        platform::Console::logf("error: %i", in->op);
        NEXT();
    op_unsupported:
        platform::Console::logf("unsupported instruction %i at %d in %s.%s%s; the call ends", in->op, in->pc,
                                self->className_.c_str(), m->name.c_str(), m->dec.c_str());
        goto call_ends;

    op_aconst_null:
        ROOM(1);
        putRef(sp, nullptr);
        NEXT();
    op_iconst:
        ROOM(1);
        putInt(sp, in->a);
        NEXT();
    op_lconst:
        ROOM(1);
        putLong(sp, in->a);
        NEXT();
    op_ldc : {
        Constant& c = pool[in->a];
        if (c.tag == Constant::String) {
            ROOM(1);
            putRef(sp, arrayops::constantString(c));
        } else if (c.tag == Constant::Integer) {
            ROOM(1);
            putInt(sp, c.int1);
        }
        NEXT();
    }
    op_ldc2_w : {
        Constant& c = pool[in->a];
        if (c.tag == Constant::Long) {
            ROOM(1);
            putLong(sp, c.long1);
        }
        NEXT();
    }
    op_iload:
        ROOM(1);
        putInt(sp, locals[in->a].asInt());
        NEXT();
    op_lload:
        ROOM(1);
        putLong(sp, locals[in->a].asLong());
        NEXT();
    op_aload : {
        ROOM(1);
        ScriptObject* o = locals[in->a].asRef();
        retainObject(o);
        putRef(sp, o);
        NEXT();
    }
    op_istore : {
        NEED(1);
        int32_t v = takeInt(sp);
        Slot& l = locals[in->a];
        RELEASE_OLD_REFERENCE(l);
        l = Slot::ofInt(v);
        NEXT();
    }
    op_lstore : {
        NEED(1);
        int64_t v = takeLong(sp);
        Slot& l = locals[in->a];
        RELEASE_OLD_REFERENCE(l);
        l = Slot::ofLong(v);
        NEXT();
    }
    op_astore : {
        NEED(1);
        ScriptObject* o = takeRef(sp);
        Slot& l = locals[in->a];
        l.clear();
        l = Slot::adoptRef(o);
        NEXT();
    }
    op_iinc : {
        locals[in->a].incrementInt(in->b);
        NEXT();
    }

    // Array instructions: the work is out of line (arrayops), so the loop's own frame stays
    // small; top points at the last operand, and each returns what is pushed.
    op_iaload : {
        NEED(2);
        NSBaseArray* a = asArray(sp[-1].asRef());
        int32_t value = a ? a->getIntegerValue(sp[0].asInt()) : arrayops::nullArrayInt();
        if (UNLIKELY(sp[0].kind == StackKind::Reference)) sp[0].clear();
        (--sp)->clear();
        *sp = Slot::ofInt(value);
        NEXT();
    }
    op_laload : {
        NEED(2);
        int64_t value = arrayops::loadLong(sp);
        *--sp = Slot::ofLong(value);
        NEXT();
    }
    op_aaload : {
        NEED(2);
        ScriptObject* element = arrayops::loadRef(sp);
        *--sp = Slot::adoptRef(element);
        NEXT();
    }
    op_iastore : {
        NEED(3);
        NSBaseArray* a = asArray(sp[-2].asRef());
        if (LIKELY(a && sp[-1].kind == StackKind::Int && sp[0].kind == StackKind::Int)) {
            a->setValue(sp[-1].i, sp[0].i);
            sp[-2].clear();  // the index and the value are ints: only the array holds a count
        } else {
            arrayops::storeInt(sp);
        }
        sp -= 3;
        NEXT();
    }
    op_lastore:
        NEED(3);
        arrayops::storeLong(sp);
        sp -= 3;
        NEXT();
    op_aastore:
        NEED(3);
        arrayops::storeRef(sp);
        sp -= 3;
        NEXT();
    op_arraylength : {
        NEED(1);
        int32_t n = arrayops::length(sp);
        *sp = Slot::ofInt(n);
        NEXT();
    }
    op_newarray : {
        NEED(1);
        int32_t count = takeInt(sp);
        putRef(sp, arrayops::newArray(in->small, count));
        NEXT();
    }
    op_anewarray : {
        NEED(1);
        int32_t count = takeInt(sp);
        putRef(sp, arrayops::newObjectArray(in->small, in->b, count));
        NEXT();
    }
    op_multianewarray : {
        NEED(in->small);
        sp -= in->small;
        ROOM(1);
        ScriptObject* array = arrayops::newMultiArray(in->b, in->small, sp + 1, pool[in->a]);
        putRef(sp, array);
        NEXT();
    }

    op_pop:
        NEED(1);
        (sp--)->clear();
        NEXT();
    op_pop2:
        NEED(1);
        if (sp->kind == StackKind::Long) {
            (sp--)->clear();
            NEXT();
        }
        NEED(2);
        (sp--)->clear();
        (sp--)->clear();
        NEXT();
    op_dup:
        NEED(1);
        ROOM(1);
        sp[1] = sp[0].copy();
        ++sp;
        NEXT();
    op_dup_x1:
    dup_x1:
        NEED(2);
        ROOM(1);
        sp[1] = sp[0];
        sp[0] = sp[-1];
        sp[-1] = sp[1].copy();
        ++sp;
        NEXT();
    op_dup_x2:
        NEED(2);
        if (sp[-1].kind == StackKind::Long) goto dup_x1;
    dup_x2_form1:
        NEED(3);
        ROOM(1);
        sp[1] = sp[0];
        sp[0] = sp[-1];
        sp[-1] = sp[-2];
        sp[-2] = sp[1].copy();
        ++sp;
        NEXT();
    op_dup2:
        NEED(1);
        if (sp->kind == StackKind::Long) goto op_dup;
        NEED(2);
        ROOM(2);
        sp[1] = sp[-1].copy();
        sp[2] = sp[0].copy();
        sp += 2;
        NEXT();
    op_dup2_x1:
        NEED(2);
        if (sp->kind == StackKind::Long) goto dup_x1;
    dup2_x1_form1:
        NEED(3);
        ROOM(2);
        sp[2] = sp[0];
        sp[1] = sp[-1];
        sp[0] = sp[-2];
        sp[-1] = sp[2].copy();
        sp[-2] = sp[1].copy();
        sp += 2;
        NEXT();
    op_dup2_x2:
        NEED(2);
        if (sp->kind == StackKind::Long) {
            if (sp[-1].kind == StackKind::Long) goto dup_x1;  // long, long
            goto dup_x2_form1;                                // int, int, long
        }
        NEED(3);
        if (sp[-2].kind == StackKind::Long) goto dup2_x1_form1;  // long, int, int
        NEED(4);
        ROOM(2);
        sp[2] = sp[0];
        sp[1] = sp[-1];
        sp[0] = sp[-2];
        sp[-1] = sp[-3];
        sp[-2] = sp[2].copy();
        sp[-3] = sp[1].copy();
        sp += 2;
        NEXT();
    op_swap : {
        NEED(2);
        Slot t = sp[0];
        sp[0] = sp[-1];
        sp[-1] = t;
        NEXT();
    }

    op_iadd:
        INT_BINARY(wrapAdd(a, b));
    op_isub:
        INT_BINARY(wrapSub(a, b));
    op_imul:
        INT_BINARY(wrapMul(a, b));
    op_idiv:
        INT_BINARY(safeDiv(a, b));
    op_irem:
        INT_BINARY(safeRem(a, b));
    op_iand:
        INT_BINARY(a & b);
    op_ior:
        INT_BINARY(a | b);
    op_ixor:
        INT_BINARY(a ^ b);
    op_ishl:
        INT_BINARY(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)));
    op_ishr:
        INT_BINARY(a >> (b & 31));
    op_iushr:
        INT_BINARY(static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31)));
    op_ladd:
        LONG_BINARY(wrapAdd(a, b));
    op_lsub:
        LONG_BINARY(wrapSub(a, b));
    op_lmul:
        LONG_BINARY(wrapMul(a, b));
    op_ldiv:
        LONG_BINARY(safeDiv(a, b));
    op_lrem:
        LONG_BINARY(safeRem(a, b));
    op_land:
        LONG_BINARY(a & b);
    op_lor:
        LONG_BINARY(a | b);
    op_lxor:
        LONG_BINARY(a ^ b);
    op_lshl:
        LONG_SHIFT(static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63)));
    op_lshr:
        LONG_SHIFT(a >> (b & 63));
    op_lushr:
        LONG_SHIFT(static_cast<int64_t>(static_cast<uint64_t>(a) >> (b & 63)));
    op_ineg : {
        NEED(1);
        int32_t a = takeInt(sp);
        putInt(sp, wrapSub(0, a));
        NEXT();
    }
    op_lneg : {
        NEED(1);
        int64_t a = takeLong(sp);
        putLong(sp, wrapSub(int64_t(0), a));
        NEXT();
    }
    op_i2l : {
        NEED(1);
        int32_t a = takeInt(sp);
        putLong(sp, a);
        NEXT();
    }
    op_l2i : {
        NEED(1);
        int64_t a = takeLong(sp);
        putInt(sp, static_cast<int32_t>(a));
        NEXT();
    }
    op_i2b : {
        NEED(1);
        int32_t a = takeInt(sp);
        putInt(sp, static_cast<int8_t>(a));
        NEXT();
    }
    op_i2s : {
        NEED(1);
        int32_t a = takeInt(sp);
        putInt(sp, static_cast<int16_t>(a));
        NEXT();
    }
    op_lcmp : {
        NEED(2);
        int64_t b = takeLong(sp);
        int64_t a = takeLong(sp);
        putInt(sp, a > b ? 1 : (a == b ? 0 : -1));
        NEXT();
    }

    op_ifeq:
        NEED(1);
        JUMP(takeInt(sp) == 0);
    op_ifne:
        NEED(1);
        JUMP(takeInt(sp) != 0);
    op_iflt:
        NEED(1);
        JUMP(takeInt(sp) < 0);
    op_ifge:
        NEED(1);
        JUMP(takeInt(sp) >= 0);
    op_ifgt:
        NEED(1);
        JUMP(takeInt(sp) > 0);
    op_ifle:
        NEED(1);
        JUMP(takeInt(sp) <= 0);
#define INT_COMPARE(op)          \
    do {                         \
        NEED(2);                 \
        int32_t b = takeInt(sp); \
        int32_t a = takeInt(sp); \
        JUMP(a op b);            \
    } while (0)
    op_if_icmpeq:
        INT_COMPARE(==);
    op_if_icmpne:
        INT_COMPARE(!=);
    op_if_icmplt:
        INT_COMPARE(<);
    op_if_icmpge:
        INT_COMPARE(>=);
    op_if_icmpgt:
        INT_COMPARE(>);
    op_if_icmple:
        INT_COMPARE(<=);
    op_if_acmpeq:
    op_if_acmpne : {
        NEED(2);
        bool equal = arrayops::takeTwoAndCompare(sp);
        sp -= 2;
        JUMP(in->op == 165 ? equal : !equal);
    }
    op_ifnull:
    op_ifnonnull : {
        NEED(1);
        ScriptObject* o = takeRef(sp);
        bool isNull = o == nullptr;
        releaseObject(o);
        JUMP(in->op == 198 ? isNull : !isNull);
    }
    op_goto_:
        GOTO(code + in->a);
    op_tableswitch : {
        NEED(1);
        int32_t v = takeInt(sp);
        const int32_t* t = switches + in->a;
        int64_t offset = static_cast<int64_t>(v) - t[1];
        GOTO(code + (v >= t[1] && v <= t[2] ? t[3 + offset] : t[0]));
    }
    op_lookupswitch : {
        NEED(1);
        int32_t v = takeInt(sp);
        const int32_t* t = switches + in->a;
        int32_t target = t[0];
        // javac sorts the pairs: binary search.
        int32_t lo = 0, hi = t[1] - 1;
        while (lo <= hi) {
            int32_t mid = lo + (hi - lo) / 2;
            int32_t match = t[2 + mid * 2];
            if (match == v) {
                target = t[3 + mid * 2];
                break;
            }
            if (match < v)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        GOTO(code + target);
    }

    op_ireturn:
        NEED(1);
        result = Slot::ofInt(takeInt(sp));
        goto call_ends;
    op_lreturn:
        NEED(1);
        result = Slot::ofLong(takeLong(sp));
        goto call_ends;
    op_areturn:
        NEED(1);
        result = Slot::adoptRef(takeRef(sp));
        goto call_ends;
    op_return_:
        goto call_ends;

        // getstatic and putstatic resolve their cell on the first run, then the instruction
        // is quickened to the form for the cell's kind (QUICK_OPCODE rows).
#define RESOLVE_STATIC(cell)                \
    do {                                    \
        if (UNLIKELY(!(cell))) {            \
            SYNC();                         \
            (cell) = self->getField(in->a); \
            RELOAD();                       \
        }                                   \
    } while (0)
#define QUICK_GETSTATIC(cell)                                                \
    ((cell)->valueType == Variable::IntValue    ? table[kQuickGetStaticInt]  \
     : (cell)->valueType == Variable::LongValue ? table[kQuickGetStaticLong] \
                                                : table[kQuickGetStaticRef])
    op_getstatic : {
        Variable* cell = pool[in->a].field;
        RESOLVE_STATIC(cell);
        const void* quick = QUICK_GETSTATIC(cell);
        const_cast<Insn*>(in)->handler = quick;
        goto* quick;
    }
    op_putstatic : {
        Variable* cell = pool[in->a].field;
        RESOLVE_STATIC(cell);
        const void* quick = cell->valueType == Variable::IntValue    ? table[kQuickPutStaticInt]
                            : cell->valueType == Variable::LongValue ? table[kQuickPutStaticLong]
                                                                     : table[kQuickPutStaticRef];
        const_cast<Insn*>(in)->handler = quick;
        goto* quick;
    }
    op_quick_getstatic_int:
        ROOM(1);
        putInt(sp, pool[in->a].field->intValue);
        NEXT();
    op_quick_getstatic_long:
        ROOM(1);
        putLong(sp, pool[in->a].field->longValue);
        NEXT();
    op_quick_getstatic_ref : {
        ROOM(1);
        ScriptObject* value = pool[in->a].field->value.get();
        retainObject(value);
        putRef(sp, value);
        NEXT();
    }
    op_quick_putstatic_int:
        NEED(1);
        pool[in->a].field->intValue = takeInt(sp);
        NEXT();
    op_quick_putstatic_long:
        NEED(1);
        pool[in->a].field->longValue = takeLong(sp);
        NEXT();
    op_quick_putstatic_ref:
        NEED(1);
        arrayops::storeCell(pool[in->a].field, takeRef(sp));
        NEXT();
    op_getfield:
        NEED(1);
        releaseObject(takeRef(sp));
        putRef(sp, nullptr);
        NEXT();

    op_invoke:
        SYNC();
        self->invokeOutMethod(true, in->a);
        RELOAD();
        NEXT();
    op_invokestatic : {
        Constant& c = pool[in->a];
        // A script method that has run once is called in the loop from now on.
        if (LIKELY(c.methodType == 0 && c.method && c.method->isThreaded())) {
            // in->b: which of the two entries on top the decoder proved ints.
            const int32_t ints = c.method->intArgumentCount();
            const bool proven = ints == 0 || (ints == 1 && (in->b & 1)) || (ints == 2 && (in->b & 3) == 3);
            const void* quick = table[proven ? kQuickInvokeStaticInts : kQuickInvokeStatic];
            const_cast<Insn*>(in)->handler = quick;
            goto* quick;
        }
        SYNC();
        if (c.methodType == 0 && c.method)
            self->invokeScript(c);
        else
            self->invokeOutMethod(false, in->a);
        RELOAD();
        NEXT();
    }
    op_quick_invokestatic : {
        const Constant& c = pool[in->a];
        Method* const callee = c.method;
        if (UNLIKELY(calls.depth >= kMaxCallDepth))
            throwTooDeep(calls.depth, c.pageClass->className_, callee->name);
        calls.records[calls.depth] = CallRecord{m, self, in, locals, bottom};
        locals = openCall(calls, *callee, S, sp);
        bottom = sp;
        m = callee;
        self = c.pageClass;
        ENTER_CODE();
        GOTO(code);
    }
    op_quick_invokestatic_ints : {
        const Constant& c = pool[in->a];
        Method* const callee = c.method;
        if (UNLIKELY(calls.depth >= kMaxCallDepth))
            throwTooDeep(calls.depth, c.pageClass->className_, callee->name);
        calls.records[calls.depth] = CallRecord{m, self, in, locals, bottom};
        locals = openIntCall(calls, *callee, sp);
        bottom = sp;
        m = callee;
        self = c.pageClass;
        ENTER_CODE();
        GOTO(code);
    }
    op_new_:
        if (in->b) {
            ROOM(1);
            putRef(sp, ScriptString::makeBuilder().leak());
        }
        NEXT();

    op_wide : {
        const uint8_t next = in->small;
        if (next == 132) {
            locals[in->a].incrementInt(in->b);
            NEXT();
        }
        platform::Console::logf("wide扩展地址指令：(%i) !!!", next);
        switch (next) {
            case 21:
                goto op_iload;
            case 22:
            case 23:
            case 24:
                goto op_lload;
            case 25:
                goto op_aload;
            case 54:
            case 56:
                goto op_istore;
            case 55:
            case 57:
                goto op_lstore;
            case 58:
                goto op_astore;
            case 169:
                goto op_unsupported;
            default:
                NEXT();
        }
    }

    // Fused runs (Opcodes.def, FUSED_OPCODE): one dispatch for a load-load-operate,
    // load-compare-branch, array read or increment-and-loop. The decoder fuses a run only
    // where its KindProof shows that every local and stack entry it reads has the kind it
    // reads and that a local it stores to holds the kind stored, so these read them
    // without kind or underflow checks (.i, .l, .o, provenInt, provenLong) and store only
    // the value; references still get their null and array checks.
// Each operator with what it makes of a and b, in the order of the FUSED_OPCODE rows; the
// fused and proven families below are made from these lists. A long operator also says how
// its right operand is read from a local, a constant and the stack (a shift's is an int).
#define INT_OPERATORS(X)                                                \
    X(iadd, wrapAdd(a, b))                                              \
    X(isub, wrapSub(a, b))                                              \
    X(imul, wrapMul(a, b))                                              \
    X(idiv, safeDiv(a, b))                                              \
    X(irem, safeRem(a, b))                                              \
    X(iand, a& b)                                                       \
    X(ior, a | b)                                                       \
    X(ixor, a ^ b)                                                      \
    X(ishl, static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31))) \
    X(ishr, a >> (b & 31))                                              \
    X(iushr, static_cast<int32_t>(static_cast<uint32_t>(a) >> (b & 31)))
#define LONG_OPERATORS(X)                                                                                   \
    X(ladd, LONG_LOCAL, LONG_CONSTANT, provenLong, wrapAdd(a, b))                                           \
    X(lsub, LONG_LOCAL, LONG_CONSTANT, provenLong, wrapSub(a, b))                                           \
    X(lmul, LONG_LOCAL, LONG_CONSTANT, provenLong, wrapMul(a, b))                                           \
    X(ldiv, LONG_LOCAL, LONG_CONSTANT, provenLong, safeDiv(a, b))                                           \
    X(lrem, LONG_LOCAL, LONG_CONSTANT, provenLong, safeRem(a, b))                                           \
    X(land, LONG_LOCAL, LONG_CONSTANT, provenLong, a& b)                                                    \
    X(lor, LONG_LOCAL, LONG_CONSTANT, provenLong, a | b)                                                    \
    X(lxor, LONG_LOCAL, LONG_CONSTANT, provenLong, a ^ b)                                                   \
    X(lshl, INT_LOCAL, INT_CONSTANT, provenInt, static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63))) \
    X(lshr, INT_LOCAL, INT_CONSTANT, provenInt, a >> (b & 63))                                              \
    X(lushr, INT_LOCAL, INT_CONSTANT, provenInt, static_cast<int64_t>(static_cast<uint64_t>(a) >> (b & 63)))
#define PROVEN_INCREMENT(local, by) locals[local].i = wrapAdd(locals[local].i, (by))
// A fused run's length is fixed by its family, so the next instruction's address costs
// no load. A goto after a run stays an instruction of its own: a check for it in every
// run cost more than its dispatch at the end of a loop.
#define AFTER(span) GOTO(in + (span))
// span: the run's length without the store.
#define FUSED_PUSH(expr, span)   \
    do {                         \
        int32_t pushed = (expr); \
        ROOM(1);                 \
        putInt(sp, pushed);      \
        AFTER(span);             \
    } while (0)
#define FUSED_RESULT(expr, span)     \
    do {                             \
        int32_t r = (expr);          \
        if (in->c >= 0) {            \
            Slot& l = locals[in->c]; \
            l.i = r;                 \
            AFTER((span) + 1);       \
        }                            \
        FUSED_PUSH(r, span);         \
    } while (0)
// The compound assignment "c e= a op b": a op b goes to e, the second instruction's handler
// (tail_compound_*).
#define FUSED_COMPOUND(expr) \
    do {                     \
        tailRight = (expr);  \
        goto* in[1].handler; \
    } while (0)
#define FUSED_BINARY(name, expr)         \
    op_fused_ll_##name : {               \
        int32_t a = locals[in->a].i;     \
        int32_t b = locals[in->b].i;     \
        FUSED_PUSH(expr, 3);             \
    }                                    \
    op_fused_lc_##name : {               \
        int32_t a = locals[in->a].i;     \
        int32_t b = in->b;               \
        FUSED_PUSH(expr, 3);             \
    }                                    \
    op_fused_lls_##name : {              \
        int32_t a = locals[in->a].i;     \
        int32_t b = locals[in->b].i;     \
        locals[in->c].i = (expr);        \
        AFTER(4);                        \
    }                                    \
    op_fused_lcs_##name : {              \
        int32_t a = locals[in->a].i;     \
        int32_t b = in->b;               \
        locals[in->c].i = (expr);        \
        AFTER(4);                        \
    }                                    \
    op_fused_pll_##name : {              \
        ROOM(1);                         \
        putInt(sp, locals[in->small].i); \
        int32_t a = locals[in->a].i;     \
        int32_t b = locals[in->b].i;     \
        FUSED_RESULT(expr, 4);           \
    }                                    \
    op_fused_plc_##name : {              \
        ROOM(1);                         \
        putInt(sp, locals[in->small].i); \
        int32_t a = locals[in->a].i;     \
        int32_t b = in->b;               \
        FUSED_RESULT(expr, 4);           \
    }                                    \
    op_fused_xll_##name : {              \
        int32_t a = locals[in->a].i;     \
        int32_t b = locals[in->b].i;     \
        FUSED_PUSH(expr, 4);             \
    }                                    \
    op_fused_xlc_##name : {              \
        int32_t a = locals[in->a].i;     \
        int32_t b = in->b;               \
        FUSED_PUSH(expr, 4);             \
    }                                    \
    op_fused_cll_##name : {              \
        int32_t a = locals[in->a].i;     \
        int32_t b = locals[in->b].i;     \
        FUSED_COMPOUND(expr);            \
    }                                    \
    op_fused_clc_##name : {              \
        int32_t a = locals[in->a].i;     \
        int32_t b = in->b;               \
        FUSED_COMPOUND(expr);            \
    }                                    \
    op_fused_sl_##name : {               \
        int32_t b = locals[in->b].i;     \
        int32_t a = provenInt(sp);       \
        FUSED_RESULT(expr, 2);           \
    }                                    \
    op_fused_sc_##name : {               \
        int32_t b = in->b;               \
        int32_t a = provenInt(sp);       \
        FUSED_RESULT(expr, 2);           \
    }
        INT_OPERATORS(FUSED_BINARY)
// The fused test `test` of the form "local a op right" (fused_cmp_ll, fused_cmp_lc): on to
// its target when it holds, else past it. Run by the test itself, and at a loop's end by the
// increment or goto before it (Method::fuse).
#define RUN_TEST(test, op, right)                                  \
    do {                                                           \
        if (locals[(test)->a].i op(right)) GOTO(code + (test)->c); \
        GOTO((test) + 3);                                          \
    } while (0)
#define FUSED_COMPARE(name, op)                                 \
    op_fused_cmp_ll_##name : RUN_TEST(in, op, locals[in->b].i); \
    op_fused_cmp_lc_##name : RUN_TEST(in, op, in->b);           \
    op_fused_iinc_cmp_ll_##name : {                             \
        PROVEN_INCREMENT(in->a, in->b);                         \
        const Insn* test = code + in->c;                        \
        RUN_TEST(test, op, locals[test->b].i);                  \
    }                                                           \
    op_fused_iinc_cmp_lc_##name : {                             \
        PROVEN_INCREMENT(in->a, in->b);                         \
        const Insn* test = code + in->c;                        \
        RUN_TEST(test, op, test->b);                            \
    }                                                           \
    op_fused_goto_cmp_ll_##name : {                             \
        const Insn* test = code + in->a;                        \
        RUN_TEST(test, op, locals[test->b].i);                  \
    }                                                           \
    op_fused_goto_cmp_lc_##name : {                             \
        const Insn* test = code + in->a;                        \
        RUN_TEST(test, op, test->b);                            \
    }
        FUSED_COMPARE(eq, ==)
        FUSED_COMPARE(ne, !=)
        FUSED_COMPARE(lt, <)
        FUSED_COMPARE(ge, >=)
        FUSED_COMPARE(gt, >)
        FUSED_COMPARE(le, <=)
#define FUSED_LONG_PUSH(expr, span) \
    do {                            \
        int64_t pushed = (expr);    \
        ROOM(1);                    \
        putLong(sp, pushed);        \
        AFTER(span);                \
    } while (0)
#define FUSED_LONG_RESULT(expr, span) \
    do {                              \
        int64_t r = (expr);           \
        if (in->c >= 0) {             \
            Slot& l = locals[in->c];  \
            l.l = r;                  \
            AFTER((span) + 1);        \
        }                             \
        FUSED_LONG_PUSH(r, span);     \
    } while (0)
#define LONG_LOCAL(x) locals[x].l
#define LONG_CONSTANT(x) longConstants[x]
#define INT_LOCAL(x) locals[x].i
#define INT_CONSTANT(x) (x)
#define FUSED_LONG(name, RIGHT_LOCAL, RIGHT_CONSTANT, RIGHT_TAKE, expr) \
    op_fused_ll_##name : {                                              \
        int64_t a = locals[in->a].l;                                    \
        auto b = RIGHT_LOCAL(in->b);                                    \
        FUSED_LONG_RESULT(expr, 3);                                     \
    }                                                                   \
    op_fused_lc_##name : {                                              \
        int64_t a = locals[in->a].l;                                    \
        auto b = RIGHT_CONSTANT(in->b);                                 \
        FUSED_LONG_RESULT(expr, 3);                                     \
    }                                                                   \
    op_fused_pll_##name : {                                             \
        ROOM(1);                                                        \
        putLong(sp, locals[in->small].l);                               \
        int64_t a = locals[in->a].l;                                    \
        auto b = RIGHT_LOCAL(in->b);                                    \
        FUSED_LONG_RESULT(expr, 4);                                     \
    }                                                                   \
    op_fused_plc_##name : {                                             \
        ROOM(1);                                                        \
        putLong(sp, locals[in->small].l);                               \
        int64_t a = locals[in->a].l;                                    \
        auto b = RIGHT_CONSTANT(in->b);                                 \
        FUSED_LONG_RESULT(expr, 4);                                     \
    }                                                                   \
    op_fused_xll_##name : {                                             \
        int64_t a = locals[in->a].l;                                    \
        auto b = RIGHT_LOCAL(in->b);                                    \
        FUSED_LONG_PUSH(expr, 4);                                       \
    }                                                                   \
    op_fused_xlc_##name : {                                             \
        int64_t a = locals[in->a].l;                                    \
        auto b = RIGHT_CONSTANT(in->b);                                 \
        FUSED_LONG_PUSH(expr, 4);                                       \
    }                                                                   \
    op_fused_ss_##name : {                                              \
        auto b = RIGHT_TAKE(sp);                                        \
        int64_t a = provenLong(sp);                                     \
        Slot& l = locals[in->c];                                        \
        l.l = (expr);                                                   \
        AFTER(2);                                                       \
    }                                                                   \
    op_fused_sl_##name : {                                              \
        auto b = RIGHT_LOCAL(in->b);                                    \
        int64_t a = provenLong(sp);                                     \
        FUSED_LONG_RESULT(expr, 2);                                     \
    }                                                                   \
    op_fused_sc_##name : {                                              \
        auto b = RIGHT_CONSTANT(in->b);                                 \
        int64_t a = provenLong(sp);                                     \
        FUSED_LONG_RESULT(expr, 2);                                     \
    }
        LONG_OPERATORS(FUSED_LONG)

#define FUSED_STACK_STORE(name, expr) \
    op_fused_ss_##name : {            \
        int32_t b = provenInt(sp);    \
        int32_t a = provenInt(sp);    \
        Slot& l = locals[in->c];      \
        l.i = (expr);                 \
        AFTER(2);                     \
    }
        INT_OPERATORS(FUSED_STACK_STORE)
#define FUSED_IF_LOCAL(name, op)           \
    op_fused_if_l_##name : {               \
        bool taken = locals[in->a].i op 0; \
        if (taken) GOTO(code + in->c);     \
        GOTO(in + 2);                      \
    }
        FUSED_IF_LOCAL(eq, ==)
        FUSED_IF_LOCAL(ne, !=)
        FUSED_IF_LOCAL(lt, <)
        FUSED_IF_LOCAL(ge, >=)
        FUSED_IF_LOCAL(gt, >)
        FUSED_IF_LOCAL(le, <=)

        // Int, short and byte elements. The byte forms stand for baload and bastore, which
        // only byte arrays take: they try the byte array's fast path first.
#define FUSED_ARRAY_ELEMENTS(suffix, GET, SET)                             \
    op_fused_array_store_local##suffix : {                                 \
        NSBaseArray* a = asArray(locals[in->a].o);                         \
        if (a)                                                             \
            a->SET(locals[in->b].i, locals[in->c].i);                      \
        else                                                               \
            arrayops::nullArrayInt();                                      \
        GOTO(in + 4);                                                      \
    }                                                                      \
    op_fused_array_store_const##suffix : {                                 \
        NSBaseArray* a = asArray(locals[in->a].o);                         \
        if (a)                                                             \
            a->SET(locals[in->b].i, in->c);                                \
        else                                                               \
            arrayops::nullArrayInt();                                      \
        GOTO(in + 4);                                                      \
    }                                                                      \
    op_fused_array_load##suffix : {                                        \
        NSBaseArray* a = asArray(locals[in->a].o);                         \
        int32_t index = locals[in->b].i;                                   \
        ROOM(1);                                                           \
        putInt(sp, a ? a->GET(index) : arrayops::nullArrayInt());          \
        GOTO(in + 3);                                                      \
    }                                                                      \
    /* An array kept in its local while its index or value is worked out   \
       (Method::keepArraysInLocals): its load, and a plain index load, are \
       skipped and the element instruction reads them there, so the        \
       array's count is not touched. */                                    \
    op_fused_local_array_load##suffix : {                                  \
        NSBaseArray* a = asArray(locals[in->a].o);                         \
        sp->i = a ? a->GET(sp->i) : arrayops::nullArrayInt();              \
        NEXT();                                                            \
    }                                                                      \
    op_fused_local_array_store##suffix : {                                 \
        NSBaseArray* a = asArray(locals[in->a].o);                         \
        if (a)                                                             \
            a->SET(sp[-1].i, sp->i);                                       \
        else                                                               \
            arrayops::nullArrayInt();                                      \
        sp -= 2;                                                           \
        NEXT();                                                            \
    }                                                                      \
    op_fused_local_array_store_at##suffix : {                              \
        NSBaseArray* a = asArray(locals[in->a].o);                         \
        if (a)                                                             \
            a->SET(locals[in->b].i, sp->i);                                \
        else                                                               \
            arrayops::nullArrayInt();                                      \
        --sp;                                                              \
        NEXT();                                                            \
    }
        FUSED_ARRAY_ELEMENTS(, getIntegerValue, setValue)
        FUSED_ARRAY_ELEMENTS(_byte, getByteElement, setByteElement)
    op_fused_skip_two:
        GOTO(in + 2);
    op_fused_iinc_goto : {
        PROVEN_INCREMENT(in->a, in->b);
        GOTO(code + in->c);
    }

    // getstatic f, const | iload, <int operator>, putstatic f: the int static f op= k at
    // once. Until f is resolved, or when it holds no int, the run's first instruction
    // works as a plain getstatic and the rest follow as they are.
    op_fused_static_compound : {
        Variable* cell = pool[in->a].field;
        if (LIKELY(cell && cell->valueType == Variable::IntValue)) {
            const int32_t k = (in->small & kChainLocal) ? locals[in->b].i : in->b;
            cell->intValue = applyOperator<int32_t>(in->small & 15, cell->intValue, k);
            AFTER(4);
        }
        RESOLVE_STATIC(cell);
        goto* QUICK_GETSTATIC(cell);
    }
    // Single instructions the decoder proved the kinds of (kProven* in FusedOpcodes.h).
    op_proven_iload:
        ROOM(1);
        putInt(sp, locals[in->a].i);
        NEXT();
    op_proven_lload:
        ROOM(1);
        putLong(sp, locals[in->a].l);
        NEXT();
    op_proven_istore:
        locals[in->a].i = provenInt(sp);
        NEXT();
    op_proven_lstore:
        locals[in->a].l = provenLong(sp);
        NEXT();
#define PROVEN_IF(name, op)                        \
    op_proven_if##name : JUMP(provenInt(sp) op 0); \
    op_proven_if_icmp##name : {                    \
        int32_t b = provenInt(sp);                 \
        int32_t a = provenInt(sp);                 \
        JUMP(a op b);                              \
    }
        PROVEN_IF(eq, ==)
        PROVEN_IF(ne, !=)
        PROVEN_IF(lt, <)
        PROVEN_IF(ge, >=)
        PROVEN_IF(gt, >)
        PROVEN_IF(le, <=)
    op_proven_iinc:
        PROVEN_INCREMENT(in->a, in->b);
        NEXT();
#define PROVEN_BINARY(name, TAKE, field, expr) \
    op_proven_##name : {                       \
        auto b = TAKE(sp);                     \
        auto a = sp->field;                    \
        sp->field = (expr);                    \
        NEXT();                                \
    }
#define PROVEN_INT_BINARY(name, expr) PROVEN_BINARY(name, provenInt, i, expr)
#define PROVEN_LONG_BINARY(name, RIGHT_LOCAL, RIGHT_CONSTANT, RIGHT_TAKE, expr) \
    PROVEN_BINARY(name, RIGHT_TAKE, l, expr)
        INT_OPERATORS(PROVEN_INT_BINARY)
        LONG_OPERATORS(PROVEN_LONG_BINARY)
        // Chains "c = (a op b) e d": d is kept in the run's second instruction, whose handler
        // is e's for a local d or a constant one: the run hands it (a op b) (Method::fuse).
        // Compound runs "c e= a op b" hand their tail a op b the same way.
#define FUSED_CHAIN(name, expr)            \
    op_fused_chl_##name : {                \
        int32_t a = locals[in->a].i;       \
        int32_t b = locals[in->b].i;       \
        tailLeft = (expr);                 \
        goto* in[1].handler;               \
    }                                      \
    op_fused_chc_##name : {                \
        int32_t a = locals[in->a].i;       \
        int32_t b = in->b;                 \
        tailLeft = (expr);                 \
        goto* in[1].handler;               \
    }                                      \
    op_tail_chain_##name : {               \
        int32_t a = tailLeft;              \
        int32_t b = INT_CONSTANT(in[1].c); \
        locals[in->c].i = (expr);          \
        AFTER(6);                          \
    }                                      \
    op_tail_chain_local_##name : {         \
        int32_t a = tailLeft;              \
        int32_t b = locals[in[1].c].i;     \
        locals[in->c].i = (expr);          \
        AFTER(6);                          \
    }                                      \
    op_tail_compound_##name : {            \
        Slot& l = locals[in->c];           \
        int32_t a = l.i;                   \
        int32_t b = tailRight;             \
        l.i = (expr);                      \
        AFTER(6);                          \
    }
        INT_OPERATORS(FUSED_CHAIN)
#define FUSED_LONG_CHAIN(name, RIGHT_LOCAL, RIGHT_CONSTANT, RIGHT_TAKE, expr) \
    op_fused_chl_##name : {                                                   \
        int64_t a = locals[in->a].l;                                          \
        auto b = RIGHT_LOCAL(in->b);                                          \
        tailLeftLong = (expr);                                                \
        goto* in[1].handler;                                                  \
    }                                                                         \
    op_fused_chc_##name : {                                                   \
        int64_t a = locals[in->a].l;                                          \
        auto b = RIGHT_CONSTANT(in->b);                                       \
        tailLeftLong = (expr);                                                \
        goto* in[1].handler;                                                  \
    }                                                                         \
    op_tail_long_chain_##name : {                                             \
        int64_t a = tailLeftLong;                                             \
        int64_t b = LONG_CONSTANT(in[1].c);                                   \
        locals[in->c].l = (expr);                                             \
        AFTER(6);                                                             \
    }                                                                         \
    op_tail_long_chain_local_##name : {                                       \
        int64_t a = tailLeftLong;                                             \
        int64_t b = locals[in[1].c].l;                                        \
        locals[in->c].l = (expr);                                             \
        AFTER(6);                                                             \
    }
        LONG_OPERATORS(FUSED_LONG_CHAIN)
        // "c = a * b + d" (a hash step, a linear congruence, an index from a row and a
        // column) keeps a * b in a register: no tail, no trip through memory.
#define MULTIPLY_ADD(name, TYPE, field, B, D)                                          \
    op_fused_##name : {                                                                \
        locals[in->c].field = wrapAdd(wrapMul(locals[in->a].field, TYPE(B)), TYPE(D)); \
        AFTER(6);                                                                      \
    }
        MULTIPLY_ADD(madd_ll, int32_t, i, locals[in->b].i, locals[in[1].c].i)
        MULTIPLY_ADD(madd_lc, int32_t, i, locals[in->b].i, in[1].c)
        MULTIPLY_ADD(madd_cl, int32_t, i, in->b, locals[in[1].c].i)
        MULTIPLY_ADD(madd_cc, int32_t, i, in->b, in[1].c)
        MULTIPLY_ADD(lmadd_ll, int64_t, l, locals[in->b].l, locals[in[1].c].l)
        MULTIPLY_ADD(lmadd_lc, int64_t, l, locals[in->b].l, LONG_CONSTANT(in[1].c))
        MULTIPLY_ADD(lmadd_cl, int64_t, l, LONG_CONSTANT(in->b), locals[in[1].c].l)
        MULTIPLY_ADD(lmadd_cc, int64_t, l, LONG_CONSTANT(in->b), LONG_CONSTANT(in[1].c))
        // "x op= <expression>" with x kept off the stack (Method::fuseCompoundAssignments).
#define FUSED_STACK_COMPOUND(name, TAKE, field, expr) \
    op_fused_sx_##name : {                            \
        auto b = TAKE(sp);                            \
        Slot& l = locals[in->c];                      \
        auto a = l.field;                             \
        l.field = (expr);                             \
        AFTER(2);                                     \
    }
#define FUSED_INT_STACK_COMPOUND(name, expr) FUSED_STACK_COMPOUND(name, provenInt, i, expr)
#define FUSED_LONG_STACK_COMPOUND(name, RIGHT_LOCAL, RIGHT_CONSTANT, RIGHT_TAKE, expr) \
    FUSED_STACK_COMPOUND(name, RIGHT_TAKE, l, expr)
        INT_OPERATORS(FUSED_INT_STACK_COMPOUND)
        LONG_OPERATORS(FUSED_LONG_STACK_COMPOUND)
        // "top e (a op b)": the run hands a op b to e, its second instruction's handler.
#define FUSED_OPERATE(name, expr)    \
    op_fused_llo_##name : {          \
        int32_t a = locals[in->a].i; \
        int32_t b = locals[in->b].i; \
        tailRight = (expr);          \
        goto* in[1].handler;         \
    }                                \
    op_fused_lco_##name : {          \
        int32_t a = locals[in->a].i; \
        int32_t b = in->b;           \
        tailRight = (expr);          \
        goto* in[1].handler;         \
    }                                \
    op_tail_operate_##name : {       \
        int32_t a = sp->i;           \
        int32_t b = tailRight;       \
        sp->i = (expr);              \
        AFTER(4);                    \
    }
#define FUSED_LONG_OPERATE(name, RIGHT_LOCAL, RIGHT_CONSTANT, RIGHT_TAKE, expr) \
    op_fused_llo_##name : {                                                     \
        int64_t a = locals[in->a].l;                                            \
        auto b = RIGHT_LOCAL(in->b);                                            \
        tailRightLong = (expr);                                                 \
        goto* in[1].handler;                                                    \
    }                                                                           \
    op_fused_lco_##name : {                                                     \
        int64_t a = locals[in->a].l;                                            \
        auto b = RIGHT_CONSTANT(in->b);                                         \
        tailRightLong = (expr);                                                 \
        goto* in[1].handler;                                                    \
    }                                                                           \
    op_tail_long_operate_##name : {                                             \
        int64_t a = sp->l;                                                      \
        int64_t b = tailRightLong;                                              \
        sp->l = (expr);                                                         \
        AFTER(4);                                                               \
    }
        INT_OPERATORS(FUSED_OPERATE)
        LONG_OPERATORS(FUSED_LONG_OPERATE)
    op_proven_ireturn : {
        // A call made in the loop whose stack holds just its result goes straight back to
        // its caller; anything else takes the general way out.
        if (UNLIKELY(sp - 1 != bottom || calls.depth == entryDepth + 1)) goto op_ireturn;
        const int32_t value = sp->i;
        sp = bottom;
        closeCall(calls, *m, locals);
        const CallRecord& caller = calls.records[calls.depth];
        m = caller.method;
        self = caller.runner;
        locals = caller.locals;
        bottom = caller.bottom;
        ENTER_CODE();
        in = caller.resume;
        ROOM(1);
        putInt(sp, value);
        NEXT();
    }

    call_ends:
        // A call leaves the stack where it found it after its arguments.
        if (sp >= bottom) {
            while (sp > bottom)
                (sp--)->clear();
        } else {
            sp = bottom;
        }
        if (calls.depth == entryDepth + 1) goto done;
        {
            const bool returnsValue = m->getReturnType() != descriptor::ReturnVoid;
            closeCall(calls, *m, locals);
            const CallRecord& caller = calls.records[calls.depth];
            m = caller.method;
            self = caller.runner;
            locals = caller.locals;
            bottom = caller.bottom;
            ENTER_CODE();
            in = caller.resume;
            // The result goes on top of the caller's stack, with its kind.
            if (returnsValue) {
                if (UNLIKELY(sp + 1 > spMax)) {
                    result.clear();
                    OperandStack::overflow();
                }
                *++sp = result;
            } else {
                result.clear();
            }
            result = Slot::ofInt(0);
            NEXT();
        }

    done:
        SYNC();
        closeCall(calls, *m, locals);
    } catch (...) {
        SYNC();
        // Every call this one made in the loop ends with it.
        for (int32_t i = entryLocalsTop; i < calls.localsTop; ++i)
            calls.locals[i].clear();
        calls.localsTop = entryLocalsTop;
        calls.depth = entryDepth;
        throw;
    }
    return result;
}
