// The interpreter: arithmetic, stack shuffles over ints and longs, branches and
// switches, arrays, locals, calls and recursion, unsupported instructions and the
// script errors that end a frame.
#include <climits>
#include <tuple>

#include "classes/engine/vm/FusedOpcodes.h"
#include "tests/classes/engine/vm/VmTestSupport.h"

namespace vmtest {
namespace {

using Interp = VmTest;

std::vector<uint8_t> ldcInt(PageBuilder& page, int32_t v) {
    return u16op(OP_ldc_w, page.integer(v));
}
std::vector<uint8_t> ldcLong(PageBuilder& page, int64_t v) {
    return u16op(OP_ldc2_w, page.longConstant(v));
}

TEST_F(Interp, IntArithmeticWrapsAndDivisionByZeroIsDefined) {
    struct Case {
        int32_t a, b;
        Op op;
        int32_t expected;
    } cases[] = {
        {INT_MAX, 1, OP_iadd, INT_MIN},
        {INT_MIN, 1, OP_isub, INT_MAX},
        {0x10000, 0x10000, OP_imul, 0},
        {7, 0, OP_idiv, 0},
        {7, 0, OP_irem, 7},
        {INT_MIN, -1, OP_idiv, INT_MIN},
        {INT_MIN, -1, OP_irem, 0},
        {-7, 2, OP_idiv, -3},
        {-7, 2, OP_irem, -1},
        {-8, 28, OP_iushr, 15},
        {-8, 28, OP_ishr, -1},
        {1, 33, OP_ishl, 2},
        {0b1100, 0b1010, OP_iand, 0b1000},
        {0b1100, 0b1010, OP_ior, 0b1110},
        {0b1100, 0b1010, OP_ixor, 0b0110},
    };
    for (const Case& c : cases) {
        PageBuilder page(freshName());
        auto code = op::code({ldcInt(page, c.a), ldcInt(page, c.b), {c.op, OP_ireturn}});
        EXPECT_EQ(runInt(code, &page), c.expected) << c.a << " op" << int(c.op) << " " << c.b;
    }
}

TEST_F(Interp, LongArithmeticWrapsAndShiftsTakeAnIntCount) {
    struct Case {
        int64_t a, b;
        Op op;
        int64_t expected;
    } cases[] = {
        {LLONG_MAX, 1, OP_ladd, LLONG_MIN},
        {LLONG_MIN, -1, OP_ldiv, LLONG_MIN},
        {5, 0, OP_ldiv, 0},
        {5, 0, OP_lrem, 5},
        {LLONG_MIN, -1, OP_lrem, 0},
        {-1, 60, OP_lushr, 15},
        {-16, 2, OP_lshr, -4},
        {1, 65, OP_lshl, 2},
        {3, 1LL << 40, OP_lmul, 3LL << 40},
    };
    for (const Case& c : cases) {
        PageBuilder page(freshName());
        bool shift = c.op == OP_lushr || c.op == OP_lshr || c.op == OP_lshl;
        auto count = shift ? ldcInt(page, static_cast<int32_t>(c.b)) : ldcLong(page, c.b);
        page.method("f", "()J", op::code({ldcLong(page, c.a), count, {c.op, OP_lreturn}}));
        EXPECT_EQ(call(load(page), "f", "()J").asLong(), c.expected)
            << c.a << " op" << int(c.op) << " " << c.b;
    }
}

TEST_F(Interp, ConversionsAndComparisons) {
    struct Case {
        int32_t value;
        std::vector<uint8_t> tail;
        int32_t expected;
    } cases[] = {
        {130, {OP_i2b}, -126},
        {40000, {OP_i2s}, -25536},
        {65, {OP_i2c}, 65},
        {INT_MIN, {OP_ineg}, INT_MIN},
        {-3, {OP_i2l, OP_lneg, OP_l2i}, 3},
        {5, {OP_i2l, OP_lconst_1, OP_lcmp}, 1},
        {1, {OP_i2l, OP_lconst_1, OP_lcmp}, 0},
        {0, {OP_i2l, OP_lconst_1, OP_lcmp}, -1},
    };
    for (const Case& c : cases) {
        PageBuilder page(freshName());
        auto code = op::code({ldcInt(page, c.value), c.tail, {OP_ireturn}});
        EXPECT_EQ(runInt(code, &page), c.expected) << c.value;
    }
}

// Runs pushes, one shuffle, then stores what is left (by the expected kinds) and
// folds it into one decimal number, bottom entry first.
int32_t shuffled(VmTest& t, PageBuilder& page, const std::string& pushes, Op shuffle,
                 const std::string& kinds) {
    std::vector<uint8_t> code;
    int digit = 1;
    for (char k : pushes) {
        if (k == 'I')
            code.insert(code.end(), {OP_bipush, static_cast<uint8_t>(digit)});
        else
            code.insert(code.end(), {OP_bipush, static_cast<uint8_t>(digit), OP_i2l});
        ++digit;
    }
    code.push_back(shuffle);
    for (size_t i = kinds.size(); i > 0; --i)
        code.insert(code.end(),
                    {kinds[i - 1] == 'J' ? uint8_t(OP_lstore) : uint8_t(OP_istore), uint8_t(20 + 2 * i)});
    code.push_back(OP_iconst_0);
    for (size_t i = 1; i <= kinds.size(); ++i) {
        code.insert(code.end(), {OP_bipush, 10, OP_imul});
        if (kinds[i - 1] == 'J')
            code.insert(code.end(), {OP_lload, uint8_t(20 + 2 * i), OP_l2i});
        else
            code.insert(code.end(), {OP_iload, uint8_t(20 + 2 * i)});
        code.push_back(OP_iadd);
    }
    code.push_back(OP_ireturn);
    return t.runInt(code, &page);
}

TEST_F(Interp, StackShufflesTreatALongAsOneTwoWordValue) {
    struct Case {
        const char* pushes;  // kinds pushed, values 1, 2, 3, ... in order
        Op shuffle;
        const char* kinds;  // kinds left, bottom first
        int32_t expected;   // values left, bottom first, as digits
    } cases[] = {
        {"I", OP_dup, "II", 11},
        {"II", OP_dup_x1, "III", 212},
        {"III", OP_dup_x2, "IIII", 3123},
        {"IJI", OP_dup_x2, "IIJI", 1323},
        {"II", OP_dup2, "IIII", 1212},
        {"IJ", OP_dup2, "IJJ", 122},
        {"III", OP_dup2_x1, "IIIII", 23123},
        {"IJ", OP_dup2_x1, "JIJ", 212},
        {"IIII", OP_dup2_x2, "IIIIII", 341234},
        {"IIJ", OP_dup2_x2, "JIIJ", 3123},
        {"JII", OP_dup2_x2, "IIJII", 23123},
        {"JJ", OP_dup2_x2, "JJJ", 212},
        {"III", OP_pop2, "I", 1},
        {"IJ", OP_pop2, "I", 1},
        {"II", OP_swap, "II", 21},
    };
    for (const Case& c : cases) {
        PageBuilder page(freshName());
        EXPECT_EQ(shuffled(*this, page, c.pushes, c.shuffle, c.kinds), c.expected)
            << c.pushes << " op" << int(c.shuffle);
    }
}

std::vector<uint8_t> switchMethod(bool table) {
    // iload_0 at 0, the switch at 1 (two padding bytes), arms return 10, 20, 30; default 99.
    std::vector<uint8_t> code{OP_iload_0, table ? uint8_t(OP_tableswitch) : uint8_t(OP_lookupswitch), 0, 0};
    auto put = [&](int32_t v) {
        auto b = op::s32(v);
        code.insert(code.end(), b.begin(), b.end());
    };
    size_t armsAt = table ? 4 + 12 + 3 * 4 : 4 + 8 + 3 * 8;
    int32_t arm = static_cast<int32_t>(armsAt) - 1;  // offsets from the switch at 1
    put(arm + 9);                                    // default
    if (table) {
        put(-1), put(1);  // low, high
        put(arm), put(arm + 3), put(arm + 6);
    } else {
        put(3);
        put(-1000), put(arm);
        put(0), put(arm + 3);
        put(1000), put(arm + 6);
    }
    code.insert(code.end(), {OP_bipush, 10, OP_ireturn, OP_bipush, 20, OP_ireturn, OP_bipush, 30, OP_ireturn,
                             OP_bipush, 99, OP_ireturn});
    return code;
}

TEST_F(Interp, TableAndLookupSwitchJumpAsTheJvmDoes) {
    PageBuilder page(freshName());
    page.method("t", "(I)I", switchMethod(true));
    page.method("l", "(I)I", switchMethod(false));
    PageRunner* runner = load(page);
    struct Case {
        const char* method;
        int32_t in, out;
    } cases[] = {{"t", -1, 10},    {"t", 0, 20}, {"t", 1, 30},    {"t", 2, 99}, {"t", INT_MIN, 99},
                 {"l", -1000, 10}, {"l", 0, 20}, {"l", 1000, 30}, {"l", 5, 99}};
    for (const Case& c : cases) {
        stack().pushInt(c.in);
        EXPECT_EQ(call(runner, c.method, "(I)I").asInt(), c.out) << c.method << " " << c.in;
        EXPECT_EQ(stack().top(), 0);
    }
}

TEST_F(Interp, ReportedInstructionsPrintAndGoOn) {
    PageBuilder page(freshName());
    // nop; athrow leaves its operand; wide iinc; wide iload prints its message.
    std::vector<uint8_t> code{OP_nop,    OP_bipush,     4,       OP_istore, 30, OP_aconst_null,
                              OP_athrow, OP_pop,        OP_wide, OP_iinc,   0,  30,
                              0xFF,      0xFE /* -2 */, OP_wide, OP_iload,  0,  30,
                              OP_ireturn};
    EXPECT_EQ(runInt(code, &page), 2);
    EXPECT_TRUE(console_.contains("error: 0"));
    EXPECT_TRUE(console_.contains("error: 191"));
    EXPECT_TRUE(console_.contains("wide扩展地址指令：(21) !!!"));
}

// Only a hand-made page increments a local holding a reference: the reference reads 0 and its
// count is let go (the sanitizer build reports the array as leaked otherwise).
TEST_F(Interp, IncrementOfALocalHoldingAReferenceLetsTheReferenceGo) {
    struct Case {
        const char* name;
        std::vector<uint8_t> increment;
    } cases[] = {{"iinc", {OP_iinc, 0, 5}}, {"wide iinc", {OP_wide, OP_iinc, 0, 0, 0, 5}}};
    for (const Case& c : cases) {
        PageBuilder page(freshName());
        auto code = op::code(
            {{OP_iconst_3, OP_newarray, 10 /* int */, OP_astore_0}, c.increment, {OP_iload_0, OP_ireturn}});
        EXPECT_EQ(runInt(code, &page), 5) << c.name;
    }
}

TEST_F(Interp, SubroutinesAndInvokedynamicEndTheCall) {
    struct Case {
        std::vector<uint8_t> insn;
    } cases[] = {{{OP_jsr, 0, 3}}, {{OP_jsr_w, 0, 0, 0, 5}}, {{OP_ret, 1}}, {{OP_invokedynamic, 0, 1, 0, 0}}};
    for (const Case& c : cases) {
        console_.clear();
        PageBuilder page(freshName());
        auto code = op::code({{OP_bipush, 5}, c.insn, {OP_bipush, 9, OP_ireturn}});
        EXPECT_EQ(runInt(code, &page), 0) << int(c.insn[0]);
        EXPECT_TRUE(console_.contains("the call ends")) << int(c.insn[0]);
        EXPECT_EQ(stack().top(), 0) << "what the call left is dropped";
    }
}

TEST_F(Interp, UnsupportedArraysKeepTheStackBalanced) {
    PageBuilder page(freshName());
    uint16_t six = page.classRef("[[[[[[I");
    // newarray of char pushes null (and prints "error"); multianewarray over 5 dimensions pops its counts.
    std::vector<uint8_t> code{OP_bipush, 77, OP_iconst_3, OP_newarray, 5,
                              OP_ifnull, 0,  5,           OP_iconst_0, OP_ireturn};
    code.insert(code.end(), 6, OP_iconst_1);
    auto multi = u16op(OP_multianewarray, six);
    code.insert(code.end(), multi.begin(), multi.end());
    code.insert(code.end(), {6, OP_pop, OP_ireturn});
    // ifnull jumps over "iconst_0, ireturn" to the counts.
    EXPECT_EQ(runInt(code, &page), 77);
    EXPECT_TRUE(console_.contains("error"));
    EXPECT_TRUE(console_.contains("不支持维数大于5的多维数组!"));
}

TEST_F(Interp, ArraysFromEveryConstructor) {
    PageBuilder page(freshName());
    uint16_t twoD = page.classRef("[[I");
    uint16_t intArray = page.classRef("[I");
    auto code = op::code({
        {OP_iconst_2, OP_iconst_3},
        u16op(OP_multianewarray, twoD),
        {2, OP_astore_1},
        // a[1][2] = 300 in an int array; b = new byte[2]; b[0] = 300 reads 44
        {OP_aload_1, OP_iconst_1, OP_aaload, OP_iconst_2},
        u16op(OP_sipush, 300),
        {OP_iastore},
        {OP_iconst_2, OP_newarray, 8, OP_astore_2, OP_aload_2, OP_iconst_0},
        u16op(OP_sipush, 300),
        {OP_bastore},
        // c = new int[3][] (anewarray of [I): elements null
        {OP_iconst_3},
        u16op(OP_anewarray, intArray),
        {OP_astore_3},
        // out of range reads 0: a[1][7]
        {OP_aload_1, OP_iconst_1, OP_aaload, OP_bipush, 7, OP_iaload, OP_istore, 20},
        // result = a[1][2] + b[0] + a.length*1000 + a[1].length*10000 + (c[0] == null ? 100000 : 0) + a[1][7]
        {OP_aload_1, OP_iconst_1, OP_aaload, OP_iconst_2, OP_iaload},
        {OP_aload_2, OP_iconst_0, OP_baload, OP_iadd},
        {OP_aload_1, OP_arraylength},
        u16op(OP_sipush, 1000),
        {OP_imul, OP_iadd},
        {OP_aload_1, OP_iconst_1, OP_aaload, OP_arraylength},
        u16op(OP_sipush, 10000),
        {OP_imul, OP_iadd},
        {OP_aload_3, OP_iconst_0, OP_aaload, OP_ifnonnull, 0, 7},
        ldcInt(page, 100000),
        {OP_iadd},
        {OP_iload, 20, OP_iadd, OP_ireturn},
    });
    EXPECT_EQ(runInt(code, &page), 300 + 44 + 2000 + 30000 + 100000);
}

TEST_F(Interp, LocalsBeyondTheDeclaredCountAndLongLocals) {
    PageBuilder page(freshName());
    page.method("f", "()I",
                {OP_bipush, 9, OP_istore, 25, OP_lconst_1, OP_lstore, 40, OP_iload, 25, OP_lload, 40, OP_l2i,
                 OP_iadd, OP_ireturn},
                /*maxLocals=*/10);
    EXPECT_EQ(call(load(page), "f", "()I").asInt(), 10);
}

TEST_F(Interp, RecursionGetsItsOwnLocalsAndResultsAreReExposed) {
    // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), with n kept in local 0 across both calls.
    PageBuilder page(freshName("Fib"));
    uint16_t self = page.methodRef(page.className(), "fib", "(I)I");
    page.method("fib", "(I)I",
                op::code({{OP_iload_0, OP_iconst_2, OP_if_icmpge, 0, 5, OP_iload_0, OP_ireturn},
                          {OP_iload_0, OP_iconst_1, OP_isub},
                          u16op(OP_invokestatic, self),
                          {OP_iload_0, OP_iconst_2, OP_isub},
                          u16op(OP_invokestatic, self),
                          {OP_iadd, OP_ireturn}}));
    PageRunner* runner = load(page);
    stack().pushInt(-5);  // a value of the caller below the arguments
    stack().pushInt(20);
    EXPECT_EQ(call(runner, "fib", "(I)I").asInt(), 6765);
    EXPECT_EQ(stack().top(), 1);
    EXPECT_EQ(stack().popInt(), -5);
}

TEST_F(Interp, CallsReleaseTheReferencesInTheirLocalsAndStartWithZeroedLocals) {
    PageBuilder page(freshName());
    // keep(s, n): keeps s in local 2 and n in local 3, returns n.
    page.method("keep", "(Ljava/lang/String;I)I",
                {OP_aload_0, OP_astore_2, OP_iload_1, OP_istore_3, OP_iload_3, OP_ireturn});
    // peek(): reads local 3 without storing it, at the depth keep just used.
    page.method("peek", "()I", {OP_iload_3, OP_ireturn});
    // boom(s): keeps s in local 1, then pushes until the stack overflows.
    page.method("boom", "(Ljava/lang/String;)V", {OP_aload_0, OP_astore_1, OP_iconst_1, OP_goto, 0xFF, 0xFF});
    uint16_t keep = page.methodRef(page.className(), "keep", "(Ljava/lang/String;I)I");
    uint16_t peek = page.methodRef(page.className(), "peek", "()I");
    uint16_t boom = page.methodRef(page.className(), "boom", "(Ljava/lang/String;)V");
    page.method("f", "(Ljava/lang/String;)I",
                op::code({{OP_aload_0, OP_bipush, 99},
                          u16op(OP_invokestatic, keep),
                          {OP_pop},
                          u16op(OP_invokestatic, peek),
                          {OP_ireturn}}));
    page.method("g", "(Ljava/lang/String;)V",
                op::code({{OP_aload_0}, u16op(OP_invokestatic, boom), {OP_return}}));
    PageRunner* runner = load(page);
    Ref<ScriptString> s = ScriptString::make(u"kept");
    // The first run resolves the calls, the second makes them inside the loop.
    for (int run = 0; run < 2; ++run) {
        stack().push(s.get());
        EXPECT_EQ(call(runner, "f", "(Ljava/lang/String;)I").asInt(), 0) << "run " << run;
        EXPECT_EQ(s->refCount(), 1u) << "run " << run << ": the callee's locals let the string go";
        stack().push(s.get());
        EXPECT_THROW(call(runner, "g", "(Ljava/lang/String;)V"), ScriptError);
        PageRunner::resetAfterError();
        EXPECT_EQ(s->refCount(), 1u) << "run " << run << ": the error unwound the calls' locals";
    }
}

TEST_F(Interp, RunawayRecursionIsAScriptErrorAndTheMachineGoesOn) {
    PageBuilder page(freshName());
    uint16_t self = page.methodRef(page.className(), "down", "(I)I");
    page.method("down", "(I)I",
                op::code({{OP_iload_0, OP_iconst_1, OP_iadd}, u16op(OP_invokestatic, self), {OP_ireturn}}));
    page.method("ok", "()I", {OP_bipush, 3, OP_ireturn});
    PageRunner* runner = load(page);
    stack().pushInt(0);
    EXPECT_THROW(call(runner, "down", "(I)I"), ScriptError);
    PageRunner::resetAfterError();
    EXPECT_EQ(stack().top(), 0);
    EXPECT_EQ(call(runner, "ok", "()I").asInt(), 3);
}

TEST_F(Interp, OperandStackOverflowEndsTheCallWithAScriptError) {
    PageBuilder page(freshName());
    page.method("f", "()V", {OP_iconst_1, OP_goto, 0xFF, 0xFF});  // pushes forever
    PageRunner* runner = load(page);
    EXPECT_THROW(call(runner, "f", "()V"), ScriptError);
    PageRunner::resetAfterError();
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, PoppingBelowTheStackIsAScriptError) {
    PageBuilder page(freshName());
    page.method("f", "()V", {OP_pop, OP_return});
    EXPECT_THROW(call(load(page), "f", "()V"), ScriptError);
}

TEST_F(Interp, CodeThatCannotBeDecodedIsReportedAndItsCallsSkipped) {
    PageBuilder page(freshName());
    page.method("intoTheMiddle", "(I)I", {OP_goto, 0, 4, OP_sipush, 0, 1, OP_ireturn});
    page.method("truncated", "(I)I", {OP_iconst_1, OP_sipush, 0});
    PageRunner* runner = load(page);
    for (const char* name : {"intoTheMiddle", "truncated"}) {
        console_.clear();
        stack().pushInt(7);
        call(runner, name, "(I)I");
        EXPECT_EQ(stack().top(), 1) << name << ": nothing popped";
        stack().resetTo(0);
        EXPECT_TRUE(console_.contains("cannot run")) << name;
    }
}

TEST_F(Interp, ReferenceComparisonIsByValueAndANullTopIsNeverEqual) {
    PageBuilder page(freshName());
    uint16_t a = page.string("same");
    uint16_t b = page.rawConstant(8, {op::hi(page.utf8("same")), op::lo(page.utf8("same"))});
    auto ifeq = [](std::vector<uint8_t> pushes) {
        // returns 1 when if_acmpeq branches
        return op::code({pushes, {OP_if_acmpeq, 0, 5, OP_iconst_0, OP_ireturn, OP_iconst_1, OP_ireturn}});
    };
    page.method("strings", "()I", ifeq(op::code({u16op(OP_ldc_w, a), u16op(OP_ldc_w, b)})));
    page.method("nulls", "()I", ifeq({OP_aconst_null, OP_aconst_null}));
    page.method("nullTop", "()I", ifeq(op::code({u16op(OP_ldc_w, a), {OP_aconst_null}})));
    PageRunner* runner = load(page);
    EXPECT_EQ(call(runner, "strings", "()I").asInt(), 1);
    EXPECT_EQ(call(runner, "nulls", "()I").asInt(), 0);
    EXPECT_EQ(call(runner, "nullTop", "()I").asInt(), 0);
}

TEST_F(Interp, NewGetfieldAndPutfieldAsScriptsUseThem) {
    PageBuilder page(freshName());
    uint16_t builder = page.classRef("java/lang/StringBuilder");
    uint16_t other = page.classRef("scriptPages/Thing");
    uint16_t field = page.fieldRef("scriptPages/Thing", "x", "I");
    // new StringBuilder pushes a builder; new of another class pushes nothing; getfield gives null.
    page.method("f", "()I",
                op::code({{OP_bipush, 6},
                          u16op(OP_new, other),
                          u16op(OP_new, builder),
                          u16op(OP_getfield, field),
                          {OP_ifnonnull, 0, 6},
                          u16op(OP_putfield, field),
                          {OP_ireturn}}));
    EXPECT_EQ(call(load(page), "f", "()I").asInt(), 6);
}

TEST_F(Interp, StaticFieldsAreSharedByNameAcrossClassesAndLoadTheirOwner) {
    std::string owner = freshName("Owner");
    PageBuilder po(owner);
    uint16_t own = po.fieldRef(owner, "shared", "J");
    po.method("<clinit>", "()V", op::code({ldcLong(po, 40), u16op(OP_putstatic, own), {OP_return}}));
    po.writeTo(root_);

    PageBuilder a(freshName("A")), b(freshName("B"));
    uint16_t fa = a.fieldRef(owner, "shared", "J");
    a.method(
        "bump", "()V",
        op::code({u16op(OP_getstatic, fa), {OP_lconst_1, OP_ladd}, u16op(OP_putstatic, fa), {OP_return}}));
    uint16_t fb = b.fieldRef(owner, "shared", "J");
    b.method("read", "()J", op::code({u16op(OP_getstatic, fb), {OP_lreturn}}));
    PageRunner* ra = load(a);
    PageRunner* rb = load(b);
    call(ra, "bump", "()V");
    call(ra, "bump", "()V");
    EXPECT_EQ(call(rb, "read", "()J").asLong(), 42)
        << "the owner's <clinit> ran first, and both share one cell";
}

TEST_F(Interp, CallsAndTheirStackEffects) {
    std::string callee = freshName("Callee");
    PageBuilder pc(callee);
    pc.method("add", "(II)I", {OP_iload_0, OP_iload_1, OP_iadd, OP_ireturn});
    pc.method("nothing", "(I)V", {OP_return});
    pc.method("big", "()J", {OP_lconst_1, OP_lreturn});
    pc.writeTo(root_);

    PageBuilder page(freshName());
    uint16_t add = page.methodRef(callee, "add", "(II)I");
    uint16_t nothing = page.methodRef(callee, "nothing", "(I)V");
    uint16_t missing = page.methodRef(callee, "missing", "(I)I");
    uint16_t big = page.methodRef(callee, "big", "()J");
    // missing(5) is skipped and leaves its 5; nothing(1) takes its 1; add(2, 3) gives 5; pop2 drops big's
    // long.
    page.method("f", "()I",
                op::code({{OP_iconst_5},
                          u16op(OP_invokestatic, missing),
                          {OP_iconst_1},
                          u16op(OP_invokestatic, nothing),
                          {OP_iconst_2, OP_iconst_3},
                          u16op(OP_invokestatic, add),
                          u16op(OP_invokestatic, big),
                          {OP_pop2, OP_iadd, OP_ireturn}}));
    EXPECT_EQ(runInt({}, nullptr), 0) << "an empty method returns at once";
    EXPECT_EQ(call(load(page), "f", "()I").asInt(), 10);
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, InvokeByNameDropsTheResult) {
    PageBuilder page(freshName());
    page.method("draw", "()Ljava/lang/String;", op::code({u16op(OP_ldc_w, page.string("x")), {OP_areturn}}));
    PageRunner* runner = load(page);
    runner->invokeMethod(0, "draw", "()Ljava/lang/String;");
    runner->invokeMethod(0, "absent", "()V");
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, FusedRunsBehaveAsTheirInstructions) {
    // Runs the decoder joins (loads, constants and operators with their store, array
    // reads and writes, long operators and shifts) next to a branch into such a run.
    PageBuilder page(freshName());
    uint16_t big = page.longConstant(0x123456789LL);
    // local 0 = 7, local 1 = -3; local 2 holds a string, then gets 7 * -3 stored over it.
    page.method(
        "ints", "()I",
        op::code(
            {u16op(OP_ldc_w, page.string("was a reference")),
             {OP_astore_2, OP_bipush, 7, OP_istore_0, OP_bipush, 0xFD, OP_istore_1},
             {OP_iload_0, OP_iload_1, OP_imul, OP_istore_2},  // the store over a reference stays apart
             {OP_iload_2, OP_iload_0, OP_iconst_2, OP_ishl, OP_isub},            // -21 - 28 = -49
             {OP_iload_1, OP_idiv, OP_iload_0, OP_bipush, 0, OP_irem, OP_iadd},  // -49 / -3 = 16, 7 % 0 = 7
             {OP_ireturn}}));
    // The goto lands inside the run "iload_0, iload_1, iadd" (on iload_1).
    page.method("target", "(I)I",
                {OP_iconst_5, OP_istore_1, OP_iload_0, OP_ifne, 0, 8, OP_bipush, 100, OP_goto, 0, 4,
                 OP_iload_0, OP_iload_1, OP_iadd, OP_ireturn});
    page.method("longs", "()J",
                op::code({u16op(OP_ldc2_w, big),
                          {OP_lstore_0, OP_lload_0, OP_bipush, 4, OP_lshl},
                          {OP_lload_0, OP_lconst_1, OP_lsub, OP_lxor, OP_lstore_2},
                          {OP_lload_2, OP_bipush, 60, OP_lushr, OP_lload_2, OP_ladd, OP_lreturn}}));
    // a = new int[3]; a[1] = 9; a[2] = a[1] (fused load and store); return a[0] + a[1] + a[2] + a[7] (out of
    // range: 0)
    page.method("arrays", "()I",
                {OP_iconst_3, OP_newarray, 10,         OP_astore_0, OP_iconst_1, OP_istore_1,
                 OP_iconst_2, OP_istore_2, OP_bipush,  9,           OP_istore_3, OP_aload_0,
                 OP_iload_1,  OP_iload_3,  OP_iastore, OP_aload_0,  OP_iload_2,  OP_aload_0,
                 OP_iload_1,  OP_iaload,   OP_iastore, OP_aload_0,  OP_iload_1,  OP_iaload,
                 OP_aload_0,  OP_iload_2,  OP_iaload,  OP_iadd,     OP_bipush,   7,
                 OP_istore_1, OP_aload_0,  OP_iload_1, OP_iaload,   OP_iadd,     OP_ireturn});
    // for (j = 0; j < 20; j += 3) sum += j;  a goto follows the store of "j += 3".
    page.method("loop", "()I", {OP_iconst_0, OP_istore_0,  OP_iconst_0, OP_istore_1, OP_iload_1, OP_bipush,
                                20,          OP_if_icmpge, 0,           14,          OP_iload_0, OP_iload_1,
                                OP_iadd,     OP_istore_0,  OP_iload_1,  OP_iconst_3, OP_iadd,    OP_istore_1,
                                OP_goto,     0xFF,         0xF2,        OP_iload_0,  OP_ireturn});
    // A load pushed ahead of a fused run: x + y * x, y - x % 5, then y << 2 stored with x pushed.
    page.method("pushes", "(II)I",
                {OP_iload_0,  OP_iload_1, OP_iload_0,  OP_imul, OP_iadd,    OP_iload_1, OP_iload_0,
                 OP_bipush,   5,          OP_irem,     OP_isub, OP_imul,    OP_iload_0, OP_iload_1,
                 OP_iconst_2, OP_ishl,    OP_istore_2, OP_iadd, OP_iload_2, OP_iadd,    OP_ireturn});
    // for (i = local 0; i < local 1; i++) sum += i: the increment at the end runs the loop's test.
    page.method(
        "count", "(II)I",
        {OP_iconst_0, OP_istore_2, OP_iload_0, OP_iload_1, OP_if_icmpge, 0, 13, OP_iload_2, OP_iload_0,
         OP_iadd, OP_istore_2, OP_iinc, 0, 1, OP_goto, 0xFF, 0xF4, OP_iload_2, OP_ireturn});
    // for (i = local 0; i < 10; i += 2) sum += i
    page.method("countTo", "(I)I",
                {OP_iconst_0, OP_istore_2, OP_iload_0, OP_bipush, 10,          OP_if_icmpge, 0,
                 13,          OP_iload_2,  OP_iload_0, OP_iadd,   OP_istore_2, OP_iinc,      0,
                 2,           OP_goto,     0xFF,       0xF3,      OP_iload_2,  OP_ireturn});
    // Compound assignments: x ^= y >>> 3; y -= x * x; then z = x + (y << 2), whose store is another local's.
    page.method("compound", "(II)I", {OP_iload_0, OP_iload_1, OP_iconst_3, OP_iushr,   OP_ixor, OP_istore_0,
                                      OP_iload_1, OP_iload_0, OP_iload_0,  OP_imul,    OP_isub, OP_istore_1,
                                      OP_iload_0, OP_iload_1, OP_iconst_2, OP_ishl,    OP_iadd, OP_istore_2,
                                      OP_iload_0, OP_iload_1, OP_iadd,     OP_iload_2, OP_iadd, OP_ireturn});
    // The same for longs: x + y * x, y - x % 1000, y << 3 stored with x pushed.
    page.method("longPushes", "(JJ)J",
                op::code({{OP_lload_0, OP_lload_2, OP_lload_0, OP_lmul, OP_ladd, OP_lload_2, OP_lload_0},
                          ldcLong(page, 1000),
                          {OP_lrem, OP_lsub, OP_lmul, OP_lload_0, OP_lload_2, OP_bipush, 3, OP_lshl,
                           OP_lstore, 4, OP_ladd, OP_lload, 4, OP_ladd, OP_lreturn}}));
    PageRunner* runner = load(page);
    {
        const int64_t x = 123456789012LL, y = -987654321LL;
        auto wrap = [](uint64_t v) { return static_cast<int64_t>(v); };
        int64_t first = wrap(static_cast<uint64_t>(x) + static_cast<uint64_t>(y) * static_cast<uint64_t>(x));
        int64_t product = wrap(static_cast<uint64_t>(first) * static_cast<uint64_t>(y - x % 1000));
        int64_t expected =
            wrap(static_cast<uint64_t>(product) + static_cast<uint64_t>(x) + (static_cast<uint64_t>(y) << 3));
        stack().pushLong(x);
        stack().pushLong(y);
        EXPECT_EQ(call(runner, "longPushes", "(JJ)J").asLong(), expected);
        EXPECT_EQ(runner->getMethod("longPushes", "(JJ)J")->insns().at(0).op, kFusedLongPushLocalLocal + 2);
    }
    {
        uint32_t x = 7u ^ (static_cast<uint32_t>(-100) >> 3);
        uint32_t y = static_cast<uint32_t>(-100) - x * x;
        uint32_t z = x + (y << 2);
        stack().pushInt(7);
        stack().pushInt(-100);
        EXPECT_EQ(call(runner, "compound", "(II)I").asInt(), static_cast<int32_t>(x + y + z));
        const auto& insns = runner->getMethod("compound", "(II)I")->insns();
        EXPECT_EQ(insns.at(0).op, kFusedCompoundConstant + 10);  // iushr, then ixor
        EXPECT_EQ(insns.at(1).op, kTailCompound + 7);            // the ixor, run from the second
        EXPECT_EQ(insns.at(6).op, kFusedCompoundLocal + 2);      // imul, then isub
        EXPECT_EQ(insns.at(12).op,
                  kFusedPushLocalConstant + 8);  // ishl, pushed: its store is another local's
    }
    stack().pushInt(7);
    stack().pushInt(-3);
    EXPECT_EQ(call(runner, "pushes", "(II)I").asInt(), 65);
    struct LoopCase {
        const char* name;
        const char* desc;
        std::vector<int32_t> args;
        int32_t sum;
    };
    for (const LoopCase& c : std::vector<LoopCase>{{"count", "(II)I", {3, 7}, 18},
                                                   {"count", "(II)I", {9, 7}, 0},
                                                   {"count", "(II)I", {-2, -1}, -2},
                                                   {"countTo", "(I)I", {1}, 25},
                                                   {"countTo", "(I)I", {-2}, 18},
                                                   {"countTo", "(I)I", {10}, 0}}) {
        for (int32_t arg : c.args)
            stack().pushInt(arg);
        EXPECT_EQ(call(runner, c.name, c.desc).asInt(), c.sum) << c.name << " from " << c.args[0];
    }
    // The runs above did fuse: the pushed load joins its run, the increment takes the test.
    auto opAt = [&](const char* name, const char* desc, size_t index) {
        return runner->getMethod(name, desc)->insns().at(index).op;
    };
    EXPECT_EQ(opAt("pushes", "(II)I", 0), kFusedPushLocalLocal + 2);            // imul
    EXPECT_EQ(opAt("pushes", "(II)I", 5), kFusedPushLocalConstant + 4);         // irem
    EXPECT_EQ(opAt("count", "(II)I", 9), kFusedIncrementCompareLocals + 3);     // ge
    EXPECT_EQ(opAt("countTo", "(I)I", 9), kFusedIncrementCompareConstant + 3);  // ge
    EXPECT_EQ(call(runner, "loop", "()I").asInt(), 63);
    EXPECT_EQ(opAt("loop", "()I", 15), kFusedGotoCompareConstant + 3);  // the goto runs the test
    EXPECT_EQ(call(runner, "ints", "()I").asInt(), 23);
    stack().pushInt(0);
    EXPECT_EQ(call(runner, "target", "(I)I").asInt(), 105);
    stack().pushInt(2);
    EXPECT_EQ(call(runner, "target", "(I)I").asInt(), 7);
    int64_t x = 0x123456789LL;
    int64_t mixed = (x << 4) ^ (x - 1);
    EXPECT_EQ(call(runner, "longs", "()J").asLong(),
              static_cast<int64_t>(static_cast<uint64_t>(mixed) >> 60) + mixed);
    EXPECT_EQ(call(runner, "arrays", "()I").asInt(), 18);
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, TwoOperatorStatementsAndProvenCallsBehaveAsTheirInstructions) {
    // Statements "c = (a op b) e d" run as one instruction; calls of methods whose
    // arguments are all ints move them unchecked where the caller proved them ints.
    PageBuilder page(freshName());
    // x = x * 31 + y; y = (x ^ y) >>> 3; z = (x - y) % 0 (the dividend); x + y + z
    page.method("ints", "(II)I",
                {OP_iload_0, OP_bipush,  31,          OP_imul,     OP_iload_1,  OP_iadd,     OP_istore_0,
                 OP_iload_0, OP_iload_1, OP_ixor,     OP_iconst_3, OP_iushr,    OP_istore_1, OP_iload_0,
                 OP_iload_1, OP_isub,    OP_iconst_0, OP_irem,     OP_istore_2, OP_iload_0,  OP_iload_1,
                 OP_iadd,    OP_iload_2, OP_iadd,     OP_ireturn});
    // while (x < 100) x = x * 2 + 1: a goto follows the statement.
    page.method("grow", "(I)I",
                {OP_iload_0, OP_bipush, 100, OP_if_icmpge, 0, 12, OP_iload_0, OP_iconst_2, OP_imul,
                 OP_iconst_1, OP_iadd, OP_istore_0, OP_goto, 0xFF, 0xF4, OP_iload_0, OP_ireturn});
    // a = a * k + m; b = (a ^ b) - b; b = (a << 3) + b; a + b
    const int64_t k = 6364136223846793005LL, m = 1442695040888963407LL;
    page.method("longs", "(JJ)J",
                op::code({{OP_lload_0},
                          ldcLong(page, k),
                          {OP_lmul},
                          ldcLong(page, m),
                          {OP_ladd, OP_lstore_0, OP_lload_0, OP_lload_2, OP_lxor, OP_lload_2, OP_lsub,
                           OP_lstore_2, OP_lload_0, OP_iconst_3, OP_lshl, OP_lload_2, OP_ladd, OP_lstore_2,
                           OP_lload_0, OP_lload_2, OP_ladd, OP_lreturn}}));
    page.method("add", "(II)I", {OP_iload_0, OP_iload_1, OP_iadd, OP_ireturn});
    page.method("three", "()I", {OP_iconst_3, OP_ireturn});
    page.method("negate", "(I)I", {OP_iload_0, OP_ineg, OP_ireturn});
    page.method("twice", "(J)J", {OP_lload_0, OP_lload_0, OP_ladd, OP_lreturn});
    const uint16_t add = page.methodRef(page.className(), "add", "(II)I");
    const uint16_t three = page.methodRef(page.className(), "three", "()I");
    const uint16_t negate = page.methodRef(page.className(), "negate", "(I)I");
    const uint16_t twice = page.methodRef(page.className(), "twice", "(J)J");
    // add(x, y) + three() + negate(x) + (int) twice(y)
    page.method("calls", "(II)I",
                op::code({{OP_iload_0, OP_iload_1},
                          u16op(OP_invokestatic, add),
                          u16op(OP_invokestatic, three),
                          {OP_iadd, OP_iload_0},
                          u16op(OP_invokestatic, negate),
                          {OP_iadd, OP_iload_1, OP_i2l},
                          u16op(OP_invokestatic, twice),
                          {OP_l2i, OP_iadd, OP_ireturn}}));
    // add(local 1, x), where local 1 holds a string when x is not 0: its argument is not
    // proven and a string reads 0.
    page.method("mixed", "(I)I",
                op::code({{OP_iload_0, OP_ifeq, 0, 10},
                          u16op(OP_ldc_w, page.string("not an int")),
                          {OP_astore_1, OP_goto, 0, 6, OP_bipush, 40, OP_istore_1, OP_iload_1, OP_iload_0},
                          u16op(OP_invokestatic, add),
                          {OP_ireturn}}));
    // c += (a & 1023) - (b % 13): c stays off the stack until its store.
    page.method("sums", "(III)I",
                {OP_iload_2, OP_iload_0, OP_sipush, 3, 0xFF, OP_iand, OP_iload_1, OP_bipush, 13, OP_irem,
                 OP_isub, OP_iadd, OP_istore_2, OP_iload_2, OP_ireturn});
    page.method("longSums", "(JJJ)J",
                op::code({{OP_lload, 4, OP_lload_0},
                          ldcLong(page, 1023),
                          {OP_land, OP_lload_2},
                          ldcLong(page, 13),
                          {OP_lrem, OP_lsub, OP_ladd, OP_lstore, 4, OP_lload, 4, OP_lreturn}}));
    // c += a * 3 + (b > 0 ? b : 1): a branch inside the right side keeps c on the stack.
    page.method("branchy", "(III)I",
                {OP_iload_2, OP_iload_0, OP_iconst_3, OP_imul, OP_iload_1, OP_ifle, 0, 7, OP_iload_1, OP_goto,
                 0, 4, OP_iconst_1, OP_iadd, OP_iadd, OP_istore_2, OP_iload_2, OP_ireturn});
    PageRunner* runner = load(page);
    auto ops = [&](const char* name, const char* desc) { return runner->getMethod(name, desc)->insns(); };
    for (auto [a, b, c] : std::vector<std::tuple<int32_t, int32_t, int32_t>>{
             {5000, -40, 7}, {INT_MIN, INT_MAX, INT_MAX}, {-1, 13, 0}}) {
        stack().pushInt(a);
        stack().pushInt(b);
        stack().pushInt(c);
        EXPECT_EQ(
            call(runner, "sums", "(III)I").asInt(),
            static_cast<int32_t>(static_cast<uint32_t>(c) + static_cast<uint32_t>((a & 1023) - (b % 13))));
        stack().pushLong(a * 1000003LL);
        stack().pushLong(b);
        stack().pushLong(c);
        EXPECT_EQ(call(runner, "longSums", "(JJJ)J").asLong(), c + ((a * 1000003LL) & 1023) - (b % 13));
        stack().pushInt(a);
        stack().pushInt(b);
        stack().pushInt(c);
        EXPECT_EQ(call(runner, "branchy", "(III)I").asInt(),
                  static_cast<int32_t>(static_cast<uint32_t>(c) + static_cast<uint32_t>(a) * 3u +
                                       static_cast<uint32_t>(b > 0 ? b : 1)));
    }
    // The run leaves c's load out; the store reads c.
    EXPECT_EQ(ops("sums", "(III)I").at(0).op, kFusedCompoundRunConstant + 5);
    EXPECT_EQ(ops("sums", "(III)I").at(8).op, kFusedStackCompound + 0);  // c = c + pop
    EXPECT_EQ(ops("longSums", "(JJJ)J").at(0).op, kFusedLongCompoundRunConstant + 5);
    EXPECT_EQ(ops("longSums", "(JJJ)J").at(8).op, kFusedLongStackCompound + 0);
    EXPECT_EQ(ops("branchy", "(III)I").at(0).op, kFusedPushLocalConstant + 2);  // c pushed as written

    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{7, -100}, {INT_MAX, INT_MIN}, {0, 0}}) {
        uint32_t ux = static_cast<uint32_t>(x) * 31u + static_cast<uint32_t>(y);
        uint32_t uy = (ux ^ static_cast<uint32_t>(y)) >> 3;
        uint32_t uz = ux - uy;
        stack().pushInt(x);
        stack().pushInt(y);
        EXPECT_EQ(call(runner, "ints", "(II)I").asInt(), static_cast<int32_t>(ux + uy + uz)) << x << " " << y;
    }
    EXPECT_EQ(ops("ints", "(II)I").at(0).op, kFusedMultiplyAdd + 2);  // x * 31 + y, whole
    EXPECT_EQ(ops("ints", "(II)I").at(6).op, kFusedChainLocal + 7);   // ixor, then iushr of a constant
    EXPECT_EQ(ops("ints", "(II)I").at(12).op, kFusedChainLocal + 1);  // isub, then irem by 0
    for (auto [from, grown] :
         std::vector<std::pair<int32_t, int32_t>>{{1, 127}, {0, 127}, {200, 200}, {99, 199}}) {
        stack().pushInt(from);
        EXPECT_EQ(call(runner, "grow", "(I)I").asInt(), grown) << from;
    }
    EXPECT_EQ(ops("grow", "(I)I").at(3).op, kFusedMultiplyAdd + 3);
    {
        auto wrap = [](uint64_t v) { return static_cast<int64_t>(v); };
        const int64_t a0 = -987654321012345LL, b0 = 0x0123456789ABCDEFLL;
        const uint64_t a = static_cast<uint64_t>(a0) * static_cast<uint64_t>(k) + static_cast<uint64_t>(m);
        const uint64_t b = (a ^ static_cast<uint64_t>(b0)) - static_cast<uint64_t>(b0);
        const uint64_t b2 = (a << 3) + b;
        stack().pushLong(a0);
        stack().pushLong(b0);
        EXPECT_EQ(call(runner, "longs", "(JJ)J").asLong(), wrap(a + b2));
        EXPECT_EQ(ops("longs", "(JJ)J").at(0).op, kFusedLongMultiplyAdd + 3);     // a * k + m, whole
        EXPECT_EQ(ops("longs", "(JJ)J").at(6).op, kFusedLongChainLocal + 7);      // lxor, then lsub
        EXPECT_EQ(ops("longs", "(JJ)J").at(12).op, kFusedLongChainConstant + 8);  // lshl, then ladd
    }
    // The first run of each call resolves it, the later ones run in the loop.
    for (int run = 0; run < 3; ++run) {
        stack().pushInt(5);
        stack().pushInt(-9);
        EXPECT_EQ(call(runner, "calls", "(II)I").asInt(), (5 - 9) + 3 - 5 - 18) << "run " << run;
        stack().pushInt(0);
        EXPECT_EQ(call(runner, "mixed", "(I)I").asInt(), 40) << "run " << run;
        stack().pushInt(2);
        EXPECT_EQ(call(runner, "mixed", "(I)I").asInt(), 2) << "run " << run << ": the string read 0";
    }
    EXPECT_EQ(ops("calls", "(II)I").at(0).op, kProvenIntLoad);
    EXPECT_EQ(ops("add", "(II)I").at(3).op, kProvenIntReturn);
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, OperatorsOnTheStackTopRunAsOneInstruction) {
    // "top e (a op b)": the right side of an operator whose left operand is on the stack runs
    // as one instruction, e by the handler of the run's second instruction.
    PageBuilder page(freshName());
    // (x + 1) / (y - z); (x ^ y) << (y % 7); (x + x) ^ (y << 3)
    page.method("quotient", "(III)I",
                {OP_iload_0, OP_iconst_1, OP_iadd, OP_iload_1, OP_iload_2, OP_isub, OP_idiv, OP_ireturn});
    page.method("shifted", "(II)I",
                {OP_iload_0, OP_iload_1, OP_ixor, OP_iload_1, OP_bipush, 7, OP_irem, OP_ishl, OP_ireturn});
    page.method("mixedLong", "(JJ)J",
                {OP_lload_0, OP_lload_0, OP_ladd, OP_lload_2, OP_iconst_3, OP_lshl, OP_lxor, OP_lreturn});
    // while (n > 0) { n--; c += (n & 7) - (n % 3); } return c
    page.method("countdown", "(II)I",
                {OP_iload_0, OP_ifle,     0,       20,      OP_iinc,    0,           0xFF,      OP_iload_1,
                 OP_iload_0, OP_bipush,   7,       OP_iand, OP_iload_0, OP_iconst_3, OP_irem,   OP_isub,
                 OP_iadd,    OP_istore_1, OP_goto, 0xFF,    0xEE,       OP_iload_1,  OP_ireturn});
    PageRunner* runner = load(page);
    auto insn = [&](const char* name, const char* desc, size_t at) {
        return runner->getMethod(name, desc)->insns().at(at);
    };
    const struct {
        int32_t x, y, z, quotient;
    } quotients[] = {{99, 7, 2, 20}, {-101, 2, 9, 14}, {4, 3, 3, 0}, {INT_MAX, 0, 1, INT_MIN}};
    for (const auto& q : quotients) {
        stack().pushInt(q.x);
        stack().pushInt(q.y);
        stack().pushInt(q.z);
        EXPECT_EQ(call(runner, "quotient", "(III)I").asInt(), q.quotient) << q.x << " " << q.y << " " << q.z;
    }
    EXPECT_EQ(insn("quotient", "(III)I", 3).op, kFusedOperateLocal + 1);
    EXPECT_EQ(insn("quotient", "(III)I", 4).op, kTailOperate + 3);
    for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{3, 9}, {-1, -13}, {1, 6}}) {
        stack().pushInt(x);
        stack().pushInt(y);
        EXPECT_EQ(call(runner, "shifted", "(II)I").asInt(),
                  static_cast<int32_t>(static_cast<uint32_t>(x ^ y) << ((y % 7) & 31)));
    }
    EXPECT_EQ(insn("shifted", "(II)I", 3).op, kFusedOperateConstant + 4);
    stack().pushLong(0x0F0F0F0F0F0F0F0FLL);
    stack().pushLong(INT64_MIN + 5);
    EXPECT_EQ(call(runner, "mixedLong", "(JJ)J").asLong(), 0x1E1E1E1E1E1E1E1ELL ^ 40);
    EXPECT_EQ(insn("mixedLong", "(JJ)J", 3).op, kFusedLongOperateConstant + 8);
    for (auto [n, c] : std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {1, 5}, {10, -4}, {1000, INT_MAX}}) {
        uint32_t expected = static_cast<uint32_t>(c);
        for (int32_t k = n - 1; k >= 0; --k)
            expected += static_cast<uint32_t>((k & 7) - (k % 3));
        stack().pushInt(n);
        stack().pushInt(c);
        EXPECT_EQ(call(runner, "countdown", "(II)I").asInt(), static_cast<int32_t>(expected)) << n;
    }
    // n & 7 pushed with c's load left out, then "top - n % 3", then c = c + pop.
    EXPECT_EQ(insn("countdown", "(II)I", 3).op, kFusedCompoundRunConstant + 5);
    EXPECT_EQ(insn("countdown", "(II)I", 7).op, kFusedOperateConstant + 4);
    EXPECT_EQ(insn("countdown", "(II)I", 11).op, kFusedStackCompound + 0);
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, ArraysStayInTheirLocalsWhileTheirIndexAndValueAreWorkedOut) {
    // "a[i] = ..." and "a[i - 1]" read a (and a plain index i) from their locals at the element
    // instruction, unless something in between stores into them.
    PageBuilder page(freshName());
    // a[i] = a[i - 1] * 3 + a[i + 1]; return a[i]
    page.method("shift", "([II)I",
                {OP_aload_0,  OP_iload_1, OP_aload_0, OP_iload_1, OP_iconst_1, OP_isub,   OP_iaload,
                 OP_iconst_3, OP_imul,    OP_aload_0, OP_iload_1, OP_iconst_1, OP_iadd,   OP_iaload,
                 OP_iadd,     OP_iastore, OP_aload_0, OP_iload_1, OP_iaload,   OP_ireturn});
    // a[i] = (i = i + 1) as two statements would leave it: i's store lies between its load and
    // the element's, so the index comes from the stack: a[old i] = new i; return new i.
    page.method("moved", "([II)I",
                {OP_aload_0, OP_iload_1, OP_iload_1, OP_iconst_1, OP_iadd, OP_istore_1, OP_iload_1,
                 OP_iastore, OP_iload_1, OP_ireturn});
    // a[i] = j where i = 1 + j is stored between i's plain load and the element: a[old i] = j.
    page.method("restored", "([III)I",
                {OP_aload_0, OP_iload_1, OP_iconst_1, OP_iload_2, OP_iadd, OP_istore_1, OP_iload_2,
                 OP_iastore, OP_iload_1, OP_ireturn});
    // b[i] = b[i - 1] + 100 with baload and bastore, whose forms try a byte array's fast path
    // first; any other array they are given still reads and stores as its own type does.
    page.method("bytes", "([BI)V",
                {OP_aload_0, OP_iload_1, OP_aload_0, OP_iload_1, OP_iconst_1, OP_isub, OP_baload, OP_bipush,
                 100, OP_iadd, OP_bastore, OP_return});
    // a[0] = 5 where a's local is given another array in between: the first array gets it.
    page.method("replaced", "([I[I)V",
                {OP_aload_0, OP_iconst_0, OP_aload_1, OP_astore_0, OP_iconst_5, OP_iastore, OP_return});
    PageRunner* runner = load(page);
    auto opAt = [&](const char* name, const char* desc, size_t index) {
        return runner->getMethod(name, desc)->insns().at(index).op;
    };
    auto array = [](std::vector<int32_t> values) {
        Ref<NSBaseArray> a = NSBaseArray::initWithInfo(NSBaseArray::Int, static_cast<int32_t>(values.size()));
        for (size_t k = 0; k < values.size(); ++k)
            a->setValue(static_cast<int32_t>(k), values[k]);
        return a;
    };
    const struct {
        int32_t index;
        int32_t result;  // out-of-range elements read 0
    } shifts[] = {{1, 10 * 3 + 12}, {0, 0 * 3 + 11}, {3, 12 * 3 + 0}, {4, 0}};
    for (const auto& c : shifts) {
        Ref<NSBaseArray> a = array({10, 11, 12, 13});
        stack().push(a.get());
        stack().pushInt(c.index);
        EXPECT_EQ(call(runner, "shift", "([II)I").asInt(), c.result) << c.index;
        EXPECT_EQ(a->getLength(), 4);
    }
    stack().push(nullptr);
    stack().pushInt(1);
    EXPECT_EQ(call(runner, "shift", "([II)I").asInt(), 0);  // a null array reads 0, stores nothing
    EXPECT_EQ(opAt("shift", "([II)I", 0), kFusedSkipTwo);
    EXPECT_EQ(opAt("shift", "([II)I", 2), kFusedSkip);
    EXPECT_EQ(opAt("shift", "([II)I", 6), kFusedLocalArrayLoad);
    EXPECT_EQ(opAt("shift", "([II)I", 13), kFusedLocalArrayLoad);
    EXPECT_EQ(opAt("shift", "([II)I", 15), kFusedLocalArrayStoreAt);

    Ref<NSBaseArray> moved = array({0, 0, 0});
    stack().push(moved.get());
    stack().pushInt(1);
    EXPECT_EQ(call(runner, "moved", "([II)I").asInt(), 2);
    EXPECT_EQ(moved->getIntegerValue(1), 2);
    EXPECT_EQ(moved->getIntegerValue(2), 0);
    EXPECT_EQ(opAt("moved", "([II)I", 0), kFusedSkip);
    EXPECT_EQ(opAt("moved", "([II)I", 7), kFusedLocalArrayStore);

    Ref<NSBaseArray> restored = array({0, 0, 0, 0});
    stack().push(restored.get());
    stack().pushInt(0);
    stack().pushInt(2);
    EXPECT_EQ(call(runner, "restored", "([III)I").asInt(), 3);
    EXPECT_EQ(restored->getIntegerValue(0), 2);
    EXPECT_EQ(restored->getIntegerValue(3), 0);
    EXPECT_EQ(opAt("restored", "([III)I", 7), kFusedLocalArrayStore);

    const struct {
        const char* kind;
        Ref<NSBaseArray> array;
        int32_t stored;
    } byteCases[] = {
        {"byte array", NSBaseArray::initWithInfo(NSBaseArray::Byte, 3), -116},
        {"data-backed byte array",
         NSBaseArray::initWithData(NSBaseArray::Byte, platform::makeBytes({0, 40, 0})), -116},
        {"int array", array({0, 40, 0}), 140},
    };
    for (const auto& c : byteCases) {
        c.array->setValue(1, 40);
        stack().push(c.array.get());
        stack().pushInt(2);
        call(runner, "bytes", "([BI)V");
        EXPECT_EQ(c.array->getIntegerValue(2), c.stored) << c.kind;
        EXPECT_EQ(c.array->getIntegerValue(1), 40) << c.kind;
    }
    EXPECT_EQ(opAt("bytes", "([BI)V", 0), kFusedSkipTwo);
    EXPECT_EQ(opAt("bytes", "([BI)V", 6), kFusedLocalArrayLoadByte);
    EXPECT_EQ(opAt("bytes", "([BI)V", 9), kFusedLocalArrayStoreAtByte);

    Ref<NSBaseArray> first = array({1}), second = array({2});
    stack().push(first.get());
    stack().push(second.get());
    call(runner, "replaced", "([I[I)V");
    EXPECT_EQ(first->getIntegerValue(0), 5);
    EXPECT_EQ(second->getIntegerValue(0), 2);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, BranchesOnProvenIntsSkipTheirChecks) {
    // if (a + b > 0) return 1; return a + b >= a * b ? 3 : 2; both tests take entries that
    // fused runs pushed, so they run without the stack's checks.
    PageBuilder page(freshName());
    page.method("sign", "(II)I",
                {OP_iload_0,   OP_iload_1, OP_iadd,    OP_ifle,     0,          5,           OP_iconst_1,
                 OP_ireturn,   OP_iload_0, OP_iload_1, OP_iadd,     OP_iload_0, OP_iload_1,  OP_imul,
                 OP_if_icmpge, 0,          5,          OP_iconst_2, OP_ireturn, OP_iconst_3, OP_ireturn});
    PageRunner* runner = load(page);
    const struct {
        int32_t a, b, result;
    } cases[] = {{1, 2, 1}, {0, 0, 3}, {-1, -2, 2}, {-5, 1, 3}, {INT_MAX, 1, 2}};
    for (const auto& c : cases) {
        stack().pushInt(c.a);
        stack().pushInt(c.b);
        EXPECT_EQ(call(runner, "sign", "(II)I").asInt(), c.result) << c.a << " " << c.b;
    }
    const auto& insns = runner->getMethod("sign", "(II)I")->insns();
    EXPECT_EQ(insns.at(3).op, kProvenIf + 5);          // ifle
    EXPECT_EQ(insns.at(12).op, kProvenIfCompare + 3);  // if_icmpge
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, MultiplyAddChainsRunWholeWithLocalOrConstantOperands) {
    // x = x * b + d for each of b and d a local or a constant, in ints and longs, wrapping.
    PageBuilder page(freshName());
    const int64_t k = 6364136223846793005LL, m = 1442695040888963407LL;
    const std::vector<uint8_t> intStore = {OP_iadd, OP_istore_0, OP_iload_0, OP_ireturn};
    const std::vector<uint8_t> longStore = {OP_ladd, OP_lstore_0, OP_lload_0, OP_lreturn};
    page.method("ll", "(III)I", op::code({{OP_iload_0, OP_iload_1, OP_imul, OP_iload_2}, intStore}));
    page.method("lc", "(III)I",
                op::code({{OP_iload_0, OP_iload_1, OP_imul, OP_sipush, 0x30, 0x39}, intStore}));
    page.method("cl", "(III)I", op::code({{OP_iload_0, OP_bipush, 31, OP_imul, OP_iload_2}, intStore}));
    page.method("cc", "(III)I", op::code({{OP_iload_0, OP_bipush, 0xF9, OP_imul, OP_iconst_m1}, intStore}));
    page.method("ll", "(JJJ)J", op::code({{OP_lload_0, OP_lload_2, OP_lmul, OP_lload, 4}, longStore}));
    page.method("lc", "(JJJ)J", op::code({{OP_lload_0, OP_lload_2, OP_lmul}, ldcLong(page, m), longStore}));
    page.method("cl", "(JJJ)J",
                op::code({{OP_lload_0}, ldcLong(page, k), {OP_lmul, OP_lload, 4}, longStore}));
    page.method("cc", "(JJJ)J",
                op::code({{OP_lload_0}, ldcLong(page, k), {OP_lmul}, ldcLong(page, m), longStore}));
    PageRunner* runner = load(page);
    auto wrapped = [](uint64_t a, uint64_t b, uint64_t d) { return a * b + d; };
    const char* names[] = {"ll", "lc", "cl", "cc"};
    for (int form = 0; form < 4; ++form) {
        const bool bConstant = form >= 2, dConstant = form % 2 == 1;
        for (auto [x, y, z] : std::vector<std::tuple<int32_t, int32_t, int32_t>>{
                 {7, -3, 11}, {INT_MAX, 2, INT_MIN}, {-1, INT_MIN, -1}}) {
            const uint32_t b =
                bConstant ? static_cast<uint32_t>(form == 2 ? 31 : -7) : static_cast<uint32_t>(y);
            const uint32_t d =
                dConstant ? static_cast<uint32_t>(form == 1 ? 12345 : -1) : static_cast<uint32_t>(z);
            stack().pushInt(x);
            stack().pushInt(y);
            stack().pushInt(z);
            EXPECT_EQ(call(runner, names[form], "(III)I").asInt(),
                      static_cast<int32_t>(static_cast<uint32_t>(wrapped(static_cast<uint32_t>(x), b, d))))
                << names[form] << " " << x;
            const int64_t lx = x * 1000003LL, ly = y * -77LL, lz = z * 31LL;
            const uint64_t lb = bConstant ? static_cast<uint64_t>(k) : static_cast<uint64_t>(ly);
            const uint64_t ld = dConstant ? static_cast<uint64_t>(m) : static_cast<uint64_t>(lz);
            stack().pushLong(lx);
            stack().pushLong(ly);
            stack().pushLong(lz);
            EXPECT_EQ(call(runner, names[form], "(JJJ)J").asLong(),
                      static_cast<int64_t>(wrapped(static_cast<uint64_t>(lx), lb, ld)))
                << names[form] << " " << lx;
        }
        EXPECT_EQ(runner->getMethod(names[form], "(III)I")->insns().at(0).op, kFusedMultiplyAdd + form);
        EXPECT_EQ(runner->getMethod(names[form], "(JJJ)J")->insns().at(0).op, kFusedLongMultiplyAdd + form);
    }
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, CompoundAssignmentsOfStaticIntsRunAsOneInstruction) {
    // "f op= k" on an int static runs at once once f is resolved; a static that holds
    // another kind than the reference says keeps the plain instructions' behaviour.
    PageBuilder page(freshName());
    page.field("count", "I");
    page.field("wideA", "J");
    page.field("wideB", "J");
    const uint16_t count = page.fieldRef(page.className(), "count", "I");
    const uint16_t wideA = page.fieldRef(page.className(), "wideA", "I");
    const uint16_t wideB = page.fieldRef(page.className(), "wideB", "I");
    const uint16_t readA = page.fieldRef(page.className(), "wideA", "J");
    const uint16_t readB = page.fieldRef(page.className(), "wideB", "J");
    // count = (count + 1) * x; return count
    page.method("bump", "(I)I",
                op::code({u16op(OP_getstatic, count),
                          {OP_iconst_1, OP_iadd},
                          u16op(OP_putstatic, count),
                          u16op(OP_getstatic, count),
                          {OP_iload_0, OP_imul},
                          u16op(OP_putstatic, count),
                          u16op(OP_getstatic, count),
                          {OP_ireturn}}));
    // wideA += 5 through an int reference (fused), wideB the same with a nop inside (plain).
    page.method(
        "bumpA", "()V",
        op::code(
            {u16op(OP_getstatic, wideA), {OP_bipush, 5, OP_iadd}, u16op(OP_putstatic, wideA), {OP_return}}));
    page.method("bumpB", "()V",
                op::code({u16op(OP_getstatic, wideB),
                          {OP_bipush, 5, OP_nop, OP_iadd},
                          u16op(OP_putstatic, wideB),
                          {OP_return}}));
    page.method("read", "()J",
                op::code({u16op(OP_getstatic, readA), u16op(OP_getstatic, readB), {OP_lsub, OP_lreturn}}));
    PageRunner* runner = load(page);
    int32_t expected = 0;
    for (int32_t x : {3, -2, 7}) {
        expected = static_cast<int32_t>((static_cast<uint32_t>(expected) + 1u) * static_cast<uint32_t>(x));
        stack().pushInt(x);
        EXPECT_EQ(call(runner, "bump", "(I)I").asInt(), expected) << x;
        call(runner, "bumpA", "()V");
        call(runner, "bumpB", "()V");
        EXPECT_EQ(call(runner, "read", "()J").asLong(), 0) << "both long statics changed alike";
    }
    const auto& insns = runner->getMethod("bump", "(I)I")->insns();
    EXPECT_EQ(insns.at(0).op, kFusedStaticCompound);
    EXPECT_EQ(insns.at(4).op, kFusedStaticCompound);
    EXPECT_EQ(runner->getMethod("bumpA", "()V")->insns().at(0).op, kFusedStaticCompound);
    EXPECT_EQ(stack().top(), 0);
}

TEST_F(Interp, RunsAreFusedOnlyWhereEveryValueTheyReadIsProvenOfItsKind) {
    // Fused instructions read without kind checks, so a run whose locals or stack entries
    // may hold another kind must stay unfused and read 0 for them, as the plain
    // instructions do. Each method here returns its second argument plus such a value.
    PageBuilder page(freshName());
    const uint16_t text = page.string("a reference");
    const uint16_t wide = page.longConstant(5);
    struct Case {
        const char* name;
        const char* desc;
        std::vector<uint8_t> code;
        size_t unfused;     // the instruction that would start the run
        size_t operatorAt;  // the run's operator
    };
    const std::vector<Case> cases = {
        // Local 2 holds a string on one path and 40 on the other; both meet before the run.
        {"joined", "(II)I",
         op::code({{OP_iload_0, OP_ifeq, 0, 10},
                   u16op(OP_ldc_w, text),
                   {OP_astore_2, OP_goto, 0, 6, OP_bipush, 40, OP_istore_2, OP_iload_2, OP_iload_1, OP_iadd,
                    OP_ireturn}}),
         7, 9},
        // Local 0 is a reference parameter.
        {"parameter", "(Ljava/lang/String;I)I", {OP_iload_0, OP_iload_1, OP_iadd, OP_ireturn}, 0, 2},
        // ldc of a long pushes nothing, so the entry under "iload_1, iadd" is the string.
        {"stackEntry", "(II)I",
         op::code({u16op(OP_ldc_w, text), u16op(OP_ldc_w, wide), {OP_iload_1, OP_iadd, OP_ireturn}}), 2, 3},
    };
    for (const Case& c : cases)
        page.method(c.name, c.desc, c.code);
    PageRunner* runner = load(page);
    Ref<ScriptString> s = ScriptString::make(u"argument");
    for (const Case& c : cases) {
        for (int32_t first : {1, 0}) {
            if (c.desc[1] == 'L')
                stack().push(first ? s.get() : nullptr);
            else
                stack().pushInt(first);
            stack().pushInt(2);
            const int32_t expected = std::string(c.name) == "joined" && first == 0 ? 42 : 2;
            EXPECT_EQ(call(runner, c.name, c.desc).asInt(), expected) << c.name << " " << first;
        }
        // The run's operator stays a plain, checked instruction (a load before it may still
        // skip its own check where its local is proven).
        const auto& insns = runner->getMethod(c.name, c.desc)->insns();
        EXPECT_EQ(insns.at(c.unfused).span, 1) << c.name;
        EXPECT_LT(insns.at(c.operatorAt).op, 256) << c.name;
    }
    EXPECT_EQ(s->refCount(), 1u);
    EXPECT_EQ(stack().top(), 0);
}

}  // namespace
}  // namespace vmtest
