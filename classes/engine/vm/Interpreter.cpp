// The interpreter: PageRunner::invokeMethod runs one method of a script class on the
// shared operand stack.
//
// Code is pre-decoded (Method::prepare) and dispatched through one dense table of
// handler addresses generated from Opcodes.def (computed goto). A computed goto out of
// a block runs no destructors, so handlers end the scope of any Ref before they
// dispatch. The stack pointer
// lives in a local variable and is written back around every call out. Each call
// takes its locals from one preallocated locals stack, so recursion works and no
// call allocates. Slow paths (messages, arrays, calls) stay out of the loop.
#include <cstring>
#include <limits>

#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/PageRunner.h"
#include "platform/foundation/Console.h"

#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace {

constexpr int32_t kMaxCallDepth = 2000;
constexpr int32_t kLocalsCapacity = 256 * 1024;
// Larger arrays are refused rather than risking the process on one script statement.
constexpr int64_t kMaxArrayElements = 16 * 1024 * 1024;

struct CallStack {
    std::unique_ptr<Slot[]> locals{new Slot[kLocalsCapacity]};
    int32_t localsTop = 0;
    int32_t depth = 0;
};

CallStack& callStack() {
    static CallStack calls;
    return calls;
}

// Releases a call's locals and its place on the call stack, also when a script error unwinds.
struct CallScope {
    CallStack& calls;
    Slot* locals;
    int32_t count;
    ~CallScope() {
        for (int32_t i = 0; i < count; ++i)
            locals[i].clear();
        calls.localsTop -= count;
        --calls.depth;
    }
};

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

}  // namespace

Slot PageRunner::invokeMethod(Method* method) {
    Slot result = Slot::ofInt(0);
    if (!method || method->codeSize() == 0) return result;
    if (!method->prepare()) return result;

    CallStack& calls = callStack();
    if (calls.depth >= kMaxCallDepth)
        throw ScriptError("script calls nested deeper than " + std::to_string(kMaxCallDepth) + " in " +
                          className_ + "." + method->name);
    const int32_t localCount = method->localsSize();
    if (calls.localsTop + localCount > kLocalsCapacity)
        throw ScriptError("script locals exhausted in " + method->name);
    Slot* const locals = &calls.locals[calls.localsTop];
    for (int32_t i = 0; i < localCount; ++i)
        locals[i] = Slot::ofInt(0);
    calls.localsTop += localCount;
    ++calls.depth;
    CallScope scope{calls, locals, localCount};

    OperandStack& st = stack();
    // Arguments, last first; the first argument ends in local 0.
    for (int32_t i = method->paramNum - 1; i >= 0; --i) {
        switch (method->paramTypes[static_cast<size_t>(i)]) {
            case descriptor::RefParam:
                locals[i] = Slot::adoptRef(st.popObj().leak());
                break;
            case descriptor::IntParam:
                locals[i] = Slot::ofInt(st.popInt());
                break;
            default: {
                int64_t value = st.popLong();
                if (method->paramTypes[static_cast<size_t>(i)] == descriptor::LongLow && i > 0) --i;
                locals[i] = Slot::ofLong(value);
                break;
            }
        }
    }

    const int32_t base = st.top();
    Slot* const S = st.slots();
    Slot* const spMax = S + OperandStack::kCapacity - 1;
    Slot* sp = S + base;
    const Insn* const code = method->insns().data();
    const int32_t* const switches = method->switchData().data();
    Constant* const pool = constantPool.data();
    const Insn* ip = code;
    const Insn* in;

    static void* table[256];
    static bool tableReady = false;
    if (UNLIKELY(!tableReady)) {
        for (auto& entry : table)
            entry = &&op_silent;
#define OPCODE(code, mnemonic, length, handler, doc) table[code] = &&op_##handler;
#include "classes/engine/vm/Opcodes.def"
#undef OPCODE
        tableReady = true;
    }

#define NEXT()               \
    do {                     \
        in = ip++;           \
        goto* table[in->op]; \
    } while (0)
#define NEED(n) \
    if (UNLIKELY(sp - S < (n))) OperandStack::underflow()
#define ROOM(n) \
    if (UNLIKELY(sp + (n) > spMax)) OperandStack::overflow()
#define JUMP(cond)                   \
    do {                             \
        if (cond) ip = code + in->a; \
        NEXT();                      \
    } while (0)
#define SYNC() st.setTopUnchecked(static_cast<int32_t>(sp - S))
#define RELOAD() sp = S + st.top()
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
        NEXT();

    op_silent:
    op_silent_operands:
        NEXT();
    op_report:
        platform::Console::logf("error: %i", in->op);
        NEXT();
    op_unsupported:
        platform::Console::logf("unsupported instruction %i at %d in %s.%s%s; the call ends", in->op, in->pc,
                                className_.c_str(), method->name.c_str(), method->dec.c_str());
        goto done;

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
            if (!c.string && c.constant1 && c.constant1->tag == Constant::Utf8 && c.constant1->text)
                c.string = ScriptString::make(*c.constant1->text);
            ROOM(1);
            retainObject(c.string.get());
            putRef(sp, c.string.get());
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
        if (UNLIKELY(l.kind == StackKind::Reference)) l.clear();
        l = Slot::ofInt(v);
        NEXT();
    }
    op_lstore : {
        NEED(1);
        int64_t v = takeLong(sp);
        Slot& l = locals[in->a];
        if (UNLIKELY(l.kind == StackKind::Reference)) l.clear();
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
        Slot& l = locals[in->a];
        l = Slot::ofInt(wrapAdd(l.asInt(), in->b));
        NEXT();
    }

    op_iaload : {
        {
            NEED(2);
            int32_t index = takeInt(sp);
            Ref<ScriptObject> array = Ref<ScriptObject>::adopt(takeRef(sp));
            NSBaseArray* a = asArray(array.get());
            if (!a) reportNullArray();
            putInt(sp, a ? a->getIntegerValue(index) : 0);
        }
        NEXT();
    }
    op_laload : {
        {
            NEED(2);
            int32_t index = takeInt(sp);
            Ref<ScriptObject> array = Ref<ScriptObject>::adopt(takeRef(sp));
            NSBaseArray* a = asArray(array.get());
            if (!a) reportNullArray();
            putLong(sp, a ? a->getLongValue(index) : 0);
        }
        NEXT();
    }
    op_aaload : {
        {
            NEED(2);
            int32_t index = takeInt(sp);
            Ref<ScriptObject> array = Ref<ScriptObject>::adopt(takeRef(sp));
            NSBaseArray* a = asArray(array.get());
            ScriptObject* element = nullptr;
            if (!a)
                reportNullArray();
            else if (a->getDimension() > 1)
                element = a->getArrayValue(index);
            else if (a->getType() == NSBaseArray::Object)
                element = a->getObjValue(index);
            else
                element = a->getStringValue(index);
            retainObject(element);
            putRef(sp, element);
        }
        NEXT();
    }
    op_iastore : {
        {
            NEED(3);
            int32_t value = takeInt(sp);
            int32_t index = takeInt(sp);
            Ref<ScriptObject> array = Ref<ScriptObject>::adopt(takeRef(sp));
            if (NSBaseArray* a = asArray(array.get()))
                a->setValue(index, value);
            else
                reportNullArray();
        }
        NEXT();
    }
    op_lastore : {
        {
            NEED(3);
            int64_t value = takeLong(sp);
            int32_t index = takeInt(sp);
            Ref<ScriptObject> array = Ref<ScriptObject>::adopt(takeRef(sp));
            if (NSBaseArray* a = asArray(array.get()))
                a->setValue(index, value);
            else
                reportNullArray();
        }
        NEXT();
    }
    op_aastore : {
        {
            NEED(3);
            Ref<ScriptObject> value = Ref<ScriptObject>::adopt(takeRef(sp));
            int32_t index = takeInt(sp);
            Ref<ScriptObject> array = Ref<ScriptObject>::adopt(takeRef(sp));
            NSBaseArray* a = asArray(array.get());
            if (!a)
                reportNullArray();
            else if (a->getDimension() > 1)
                a->setArrayValue(index, value.get());
            else if (a->getType() == NSBaseArray::Object)
                a->setObjValue(index, value.get());
            else
                a->setStringValue(index, value.get());
        }
        NEXT();
    }
    op_arraylength : {
        {
            NEED(1);
            Ref<ScriptObject> array = Ref<ScriptObject>::adopt(takeRef(sp));
            NSBaseArray* a = asArray(array.get());
            if (!a) reportNullArray();
            putInt(sp, a ? a->getLength() : 0);
        }
        NEXT();
    }
    op_newarray : {
        NEED(1);
        int32_t count = takeInt(sp);
        int32_t type = 0;
        switch (in->small) {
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
            putRef(sp, nullptr);
            NEXT();
        }
        checkArrayLength(count);
        putRef(sp, NSBaseArray::initWithInfo(type, count).leak());
        NEXT();
    }
    op_anewarray : {
        NEED(1);
        int32_t count = takeInt(sp);
        if (in->extra == 0) {
            platform::Console::log("不支持的对象数组构造");
            putRef(sp, nullptr);
            NEXT();
        }
        checkArrayLength(count);
        putRef(sp, NSBaseArray::initWithInfo(in->extra, count, in->b).leak());
        NEXT();
    }
    op_multianewarray : {
        const int32_t d = in->small;
        NEED(d);
        if (d > 5) {
            platform::Console::log("不支持维数大于5的多维数组!");
            for (int32_t i = 0; i < d; ++i)
                takeInt(sp);
            putRef(sp, nullptr);
            NEXT();
        }
        int32_t counts[5] = {0, 0, 0, 0, 0};
        for (int32_t i = d - 1; i >= 0; --i)
            counts[i] = takeInt(sp);
        if (in->b == 0) {
            platform::Console::logf("Cann't allocate such type array: %s", pool[in->a].className().c_str());
            putRef(sp, nullptr);
            NEXT();
        }
        int64_t total = 1;
        for (int32_t i = 0; i < d; ++i) {
            total *= counts[i] > 0 ? counts[i] : 1;
            checkArrayLength(total);
        }
        putRef(sp, d == 0 ? nullptr : multiArray(in->b, counts, d, 0).leak());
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
        bool equal;
        {
            Ref<ScriptObject> top = Ref<ScriptObject>::adopt(takeRef(sp));
            Ref<ScriptObject> other = Ref<ScriptObject>::adopt(takeRef(sp));
            equal = sameValue(top.get(), other.get());
        }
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
        ip = code + in->a;
        NEXT();
    op_tableswitch : {
        NEED(1);
        int32_t v = takeInt(sp);
        const int32_t* t = switches + in->a;
        int64_t offset = static_cast<int64_t>(v) - t[1];
        ip = code + (v >= t[1] && v <= t[2] ? t[3 + offset] : t[0]);
        NEXT();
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
        ip = code + target;
        NEXT();
    }

    op_ireturn:
        NEED(1);
        result = Slot::ofInt(takeInt(sp));
        goto done;
    op_lreturn:
        NEED(1);
        result = Slot::ofLong(takeLong(sp));
        goto done;
    op_areturn:
        NEED(1);
        result = Slot::adoptRef(takeRef(sp));
        goto done;
    op_return_:
        goto done;

    op_getstatic : {
        Variable* cell = pool[in->a].field;
        if (UNLIKELY(!cell)) {
            SYNC();
            cell = getField(in->a);
            RELOAD();
        }
        ROOM(1);
        switch (cell->valueType) {
            case Variable::IntValue:
                putInt(sp, cell->intValue);
                break;
            case Variable::LongValue:
                putLong(sp, cell->longValue);
                break;
            default:
                retainObject(cell->value.get());
                putRef(sp, cell->value.get());
                break;
        }
        NEXT();
    }
    op_putstatic : {
        Variable* cell = pool[in->a].field;
        if (UNLIKELY(!cell)) {
            SYNC();
            cell = getField(in->a);
            RELOAD();
        }
        NEED(1);
        switch (cell->valueType) {
            case Variable::IntValue:
                cell->intValue = takeInt(sp);
                break;
            case Variable::LongValue:
                cell->longValue = takeLong(sp);
                break;
            default:
                cell->value = Ref<ScriptObject>::adopt(takeRef(sp));
                break;
        }
        NEXT();
    }
    op_getfield:
        NEED(1);
        releaseObject(takeRef(sp));
        putRef(sp, nullptr);
        NEXT();

    op_invoke:
        SYNC();
        invokeOutMethod(true, in->a);
        RELOAD();
        NEXT();
    op_invokestatic : {
        Constant& c = pool[in->a];
        SYNC();
        if (LIKELY(c.methodType == 0 && c.method))
            invokeScript(c);
        else
            invokeOutMethod(false, in->a);
        RELOAD();
        NEXT();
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
            Slot& l = locals[in->a];
            l = Slot::ofInt(wrapAdd(l.asInt(), in->b));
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

    done:
        SYNC();
    } catch (...) {
        SYNC();
        throw;
    }
    // The call leaves the stack where it found it after its arguments.
    if (st.top() >= base)
        st.resetTo(base);
    else
        st.setTopUnchecked(base);
    return result;
}
