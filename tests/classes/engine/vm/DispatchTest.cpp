// The native call dispatch: String and builder methods, skipped calls and their stack
// effects, the API classes' entry points, argument arrays for codes from 901, and the
// binding of every stub method javac compiled.
#include <fstream>
#include <variant>

#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/vm/ExtMethodInterface.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/NativeBindingTable.h"
#include "classes/engine/vm/NativeBindings.h"
#include "tests/classes/engine/vm/VmTestSupport.h"

namespace vmtest {
namespace {

// Fixture for the dispatch tests. SetUp registers the script API on top of the base VM setup.
// TearDown registers it again before the base teardown runs, so a table that a test installs
// through installForTest is registered over before the base teardown.
class Dispatch : public VmTest {
  protected:
    // The base setup runs first, so the script API is registered into the VM state that VmTest
    // prepares.
    void SetUp() override {
        VmTest::SetUp();
        registerScriptApi();
    }
    // The registration runs before VmTest::TearDown, while the base state it writes into still
    // exists.
    void TearDown() override {
        registerScriptApi();
        VmTest::TearDown();
    }

    using Arg = std::variant<std::string, int32_t, std::nullptr_t>;

    // Pushes receiver (when given) and args, invokes cls.name desc and returns what it leaves:
    // the method returns the int it computes or the reference it gets.
    std::vector<uint8_t> pushArgs(PageBuilder& page, const std::vector<Arg>& args) {
        // Arguments are emitted left to right, so the first one (the receiver, when there is one)
        // ends up deepest on the operand stack, as javac orders them. A string and an int each
        // become an ldc_w of a new constant, and nullptr becomes aconst_null.
        std::vector<uint8_t> code;
        for (const Arg& a : args) {
            std::vector<uint8_t> piece;
            if (auto* s = std::get_if<std::string>(&a))
                piece = u16op(OP_ldc_w, page.string(*s));
            else if (auto* i = std::get_if<int32_t>(&a))
                piece = u16op(OP_ldc_w, page.integer(*i));
            else
                piece = {OP_aconst_null};
            code.insert(code.end(), piece.begin(), piece.end());
        }
        return code;
    }

    // Builds a page with one method f that pushes the receiver and arguments, calls
    // java/lang/String.name with the given descriptor, and returns the result. It then loads the
    // page and returns the slot that f left. Statics use invokestatic, and everything else uses
    // invokevirtual.
    Slot stringMethod(const std::vector<Arg>& receiverAndArgs, const std::string& name,
                      const std::string& desc, bool isStatic = false) {
        PageBuilder page(freshName());
        uint16_t ref = page.methodRef("java/lang/String", name, desc);
        // A boolean travels as an int on the operand stack. So "(Ljava/lang/String;I)Z" ends in
        // 'Z' and gives ireturn with "()I". A descriptor ending in any other character returns a
        // reference.
        bool returnsInt = desc.back() == 'I' || desc.back() == 'Z';
        auto code = op::code({pushArgs(page, receiverAndArgs),
                              u16op(isStatic ? OP_invokestatic : OP_invokevirtual, ref),
                              {returnsInt ? uint8_t(OP_ireturn) : uint8_t(OP_areturn)}});
        std::string mdesc = returnsInt ? "()I" : "()Ljava/lang/Object;";
        page.method("f", mdesc, code);
        return call(load(page), "f", mdesc);
    }
};

// Each case pins what the script sees, which is not always what Java would give. An empty prefix
// or suffix gives 0, indexOf("") gives -1, and an out-of-range startsWith offset gives 0 rather
// than an error. Indexes and lengths count characters, not UTF-8 bytes: "b" in the three-character
// string is at 2, and the emoji plus "x" has length 3. valueOf(Z) gives "1" or "0", and
// valueOf([CII) with offset 1 and count 3 takes "ell" from "hello".
TEST_F(Dispatch, StringMethodsKeepTheirScriptVisibleResults) {
    struct Case {
        std::vector<Arg> args;
        const char* name;
        const char* desc;
        std::variant<std::string, int32_t> expected;
    } cases[] = {
        {{"abc", "b", 1}, "startsWith", "(Ljava/lang/String;I)Z", 1},
        {{"abc", "a", 1}, "startsWith", "(Ljava/lang/String;I)Z", 0},
        {{"abc", "a", 9}, "startsWith", "(Ljava/lang/String;I)Z", 0},
        {{"abc", ""}, "startsWith", "(Ljava/lang/String;)Z", 0},
        {{"abc", ""}, "endsWith", "(Ljava/lang/String;)Z", 0},
        {{"abc", "bc"}, "endsWith", "(Ljava/lang/Object;)Z", 1},
        {{"abc", "c", -4}, "indexOf", "(Ljava/lang/String;I)I", 2},
        {{"abc", "c", 10}, "indexOf", "(Ljava/lang/String;I)I", -1},
        {{"abc", ""}, "indexOf", "(Ljava/lang/String;)I", -1},
        {{"a\xC3\xA9"
          "b",
          "b"},
         "indexOf",
         "(Ljava/lang/String;)I",
         2},
        {{"abc", 1, 3}, "substring", "(II)Ljava/lang/String;", std::string("bc")},
        {{"abc", 3}, "substring", "(I)Ljava/lang/String;", std::string("")},
        {{"😀x"}, "length", "()I", 3},
        {{"ab", "cd"}, "concat", "(Ljava/lang/String;)Ljava/lang/String;", std::string("abcd")},
        {{"ab", "ab"}, "equals", "(Ljava/lang/Object;)Z", 1},
        {{"ab", nullptr}, "equals", "(Ljava/lang/Object;)Z", 0},
        {{" \t a b\n\xE3\x80\x80"}, "trim", "()Ljava/lang/String;", std::string("a b")},
        {{"\xC3\x80"
          "Bc"},
         "toLowerCase",
         "()Ljava/lang/String;",
         std::string("\xC3\xA0"
                     "bc")},
        {{"stra\xC3\x9F"
          "e"},
         "toUpperCase",
         "()Ljava/lang/String;",
         std::string("STRASSE")},
        {{-5}, "valueOf", "(I)Ljava/lang/String;", std::string("-5")},
        {{1}, "valueOf", "(Z)Ljava/lang/String;", std::string("1")},
        {{0}, "valueOf", "(Z)Ljava/lang/String;", std::string("0")},
        {{"hello", 1, 3}, "valueOf", "([CII)Ljava/lang/String;", std::string("ell")},
    };
    // Every case gets a fresh page, and the console is cleared first, so any message can be traced
    // back to this case alone.
    for (const Case& c : cases) {
        console_.clear();
        // valueOf is the only static method in the table, so the name alone decides the invoke
        // opcode.
        bool isStatic = std::string(c.name) == "valueOf";
        Slot result = stringMethod(c.args, c.name, c.desc, isStatic);
        // The expected variant picks the check: an int compares the int slot, and a string
        // compares the text of the returned reference.
        if (auto* i = std::get_if<int32_t>(&c.expected))
            EXPECT_EQ(result.asInt(), *i) << c.name << c.desc;
        else
            EXPECT_EQ(text(result.asRef()), std::get<std::string>(c.expected)) << c.name << c.desc;
        // Clearing the slot releases its reference before the stack check that follows.
        result.clear();
        // gtest evaluates the streamed message only on failure, so front() runs only when the list
        // is non-empty.
        EXPECT_TRUE(console_.lines().empty()) << c.name << c.desc << ": " << console_.lines().front();
        // A zero top shows that the call consumed its receiver and arguments and left nothing
        // behind after f returned.
        EXPECT_EQ(stack().top(), 0);
    }
}

// valueOf(J) takes its argument from an ldc2_w long constant. getBytes is given a charset name,
// but the bytes returned are the plain text of "abc": 0x61 0x62 0x63.
TEST_F(Dispatch, ValueOfLongAndGetBytesIgnoringTheCharset) {
    PageBuilder page(freshName());
    uint16_t valueOf = page.methodRef("java/lang/String", "valueOf", "(J)Ljava/lang/String;");
    page.method(
        "v", "()Ljava/lang/String;",
        op::code({u16op(OP_ldc2_w, page.longConstant(-5)), u16op(OP_invokestatic, valueOf), {OP_areturn}}));
    uint16_t getBytes = page.methodRef("java/lang/String", "getBytes", "(Ljava/lang/String;)[B");
    page.method("b", "()[B",
                op::code({u16op(OP_ldc_w, page.string("abc")),
                          u16op(OP_ldc_w, page.string("GBK")),
                          u16op(OP_invokevirtual, getBytes),
                          {OP_areturn}}));
    // Both methods live on one page, so one load serves both calls.
    PageRunner* runner = load(page);
    Slot v = call(runner, "v", "()Ljava/lang/String;");
    EXPECT_EQ(text(v.asRef()), "-5");
    v.clear();
    Slot b = call(runner, "b", "()[B");
    NSBaseArray* bytes = asArray(b.asRef());
    ASSERT_NE(bytes, nullptr);
    // getData is dereferenced to compare the whole byte buffer at once.
    EXPECT_EQ(*bytes->getData(), (platform::Bytes{0x61, 0x62, 0x63}));
    b.clear();
}

// substring(2, 5) runs past the end of "abc", and substring(4) starts past it. Both raise
// ScriptError instead of clamping.
TEST_F(Dispatch, SubstringOutOfRangeIsAScriptError) {
    EXPECT_THROW(stringMethod({"abc", 2, 5}, "substring", "(II)Ljava/lang/String;"), ScriptError);
    // resetAfterError runs after each throw, so the next call starts from a reset runner rather
    // than from the state the error left.
    PageRunner::resetAfterError();
    EXPECT_THROW(stringMethod({"abc", 4}, "substring", "(I)Ljava/lang/String;"), ScriptError);
    PageRunner::resetAfterError();
}

// new StringBuilder(init) ... toString, as javac compiles concatenation.
std::vector<uint8_t> newBuilder(PageBuilder& page, const char* cls, std::vector<uint8_t> initArgs,
                                const char* initDesc) {
    // The dup keeps one reference to the new object. <init> consumes the other reference together
    // with initArgs, so the builder remains on the stack as the expression's value.
    return op::code({u16op(OP_new, page.classRef(cls)),
                     {OP_dup},
                     initArgs,
                     u16op(OP_invokespecial, page.methodRef(cls, "<init>", initDesc))});
}

// f shows that toString takes a snapshot: the "z" appended after t was taken does not appear in t,
// so the result is "a56". The long append uses a StringBuffer Methodref on a StringBuilder, and g
// calls StringBuilder refs on a StringBuffer, so the two builder classes are used interchangeably.
TEST_F(Dispatch, BuildersAppendAndToStringGivesASnapshot) {
    PageBuilder page(freshName());
    // The StringBuilder class name is kept in a local because several Methodrefs below are built
    // from it.
    const char* sb = "java/lang/StringBuilder";
    uint16_t appendS = page.methodRef(sb, "append", "(Ljava/lang/String;)Ljava/lang/StringBuilder;");
    uint16_t appendI = page.methodRef(sb, "append", "(I)Ljava/lang/StringBuilder;");
    uint16_t appendJ = page.methodRef("java/lang/StringBuffer", "append", "(J)Ljava/lang/StringBuffer;");
    uint16_t toString = page.methodRef(sb, "toString", "()Ljava/lang/String;");
    // s = new StringBuilder().append("a").append(5).append(6L); t = s.toString(); s.append("z"); return t
    page.method("f", "()Ljava/lang/String;",
                op::code({newBuilder(page, sb, {}, "()V"),
                          u16op(OP_ldc_w, page.string("a")),
                          u16op(OP_invokevirtual, appendS),
                          {OP_iconst_5},
                          u16op(OP_invokevirtual, appendI),
                          u16op(OP_ldc2_w, page.longConstant(6)),
                          u16op(OP_invokevirtual, appendJ),
                          {OP_astore_0, OP_aload_0},
                          u16op(OP_invokevirtual, toString),
                          {OP_astore_1, OP_aload_0},
                          u16op(OP_ldc_w, page.string("z")),
                          u16op(OP_invokevirtual, appendS),
                          {OP_pop},
                          {OP_aload_1, OP_areturn}}));
    // new StringBuffer(null) starts empty; append(null) prints the platform's message and appends nothing.
    page.method(
        "g", "()Ljava/lang/String;",
        op::code({newBuilder(page, "java/lang/StringBuffer", {OP_aconst_null}, "(Ljava/lang/String;)V"),
                  {OP_aconst_null},
                  u16op(OP_invokevirtual, appendS),
                  u16op(OP_ldc_w, page.string("q")),
                  u16op(OP_invokevirtual, appendS),
                  u16op(OP_invokevirtual, toString),
                  {OP_areturn}}));
    // Both methods are called on the same loaded runner.
    PageRunner* runner = load(page);
    Slot f = call(runner, "f", "()Ljava/lang/String;");
    // "a" then 5 then 6 give "a56", and the later "z" is absent.
    EXPECT_EQ(text(f.asRef()), "a56");
    f.clear();
    // g passes null to the constructor and to append, so "q" is the only text in the result.
    Slot g = call(runner, "g", "()Ljava/lang/String;");
    EXPECT_EQ(text(g.asRef()), "q");
    g.clear();
    // The null append is reported with this exact message, in addition to leaving the text
    // unchanged.
    EXPECT_TRUE(console_.contains(
        "error: -[__NSCFString appendString:]: nil argument<METHOD_STRINGBUILDER_append_0>"));
}

// Trace of f: 7 is pushed. charAt is skipped and leaves 0, so iadd gives 7. abs is skipped, so -4
// stays on the stack. Object.<init> drops the null. The final iadd gives 7 + (-4) = 3.
TEST_F(Dispatch, SkippedCallsKeepTheirStackEffects) {
    PageBuilder page(freshName());
    // "abc".charAt(1) binds 100: its argument and receiver are dropped, and a char gives 0.
    uint16_t charAt = page.methodRef("java/lang/String", "charAt", "(I)C");
    // Math.abs(-4) binds 0 and finds no script page: skipped, so -4 "returns".
    uint16_t abs = page.methodRef("java/lang/Math", "abs", "(I)I");
    // new Object(): the constructor binds 0 and just drops its receiver.
    uint16_t objectInit = page.methodRef("java/lang/Object", "<init>", "()V");
    // bipush takes a signed byte: -4 & 0xFF is 0xFC, and bipush sign-extends it back to -4.
    page.method("f", "()I",
                op::code({{OP_bipush, 7},
                          u16op(OP_ldc_w, page.string("abc")),
                          {OP_iconst_1},
                          u16op(OP_invokevirtual, charAt),
                          {OP_iadd},
                          {OP_bipush, -4 & 0xFF},
                          u16op(OP_invokestatic, abs),
                          {OP_aconst_null},
                          u16op(OP_invokespecial, objectInit),
                          {OP_iadd, OP_ireturn}}));
    // The page is loaded once, so the second call below reuses the Methodrefs that the first call
    // bound.
    PageRunner* runner = load(page);
    // 3 is the result only if each skipped call left exactly the stack effect traced above.
    EXPECT_EQ(call(runner, "f", "()I").asInt(), 3);
    // Each skipped binding is reported when it is first bound, with the class, name and descriptor
    // joined by dots.
    EXPECT_TRUE(console_.contains("error:->设置方法索引编号错误 java/lang/String.charAt.(I)C"));
    EXPECT_TRUE(console_.contains("error:->设置方法索引编号错误 java/lang/Math.abs.(I)I"));
    EXPECT_TRUE(console_.contains("载入类为空：java/lang/Math"));
    // Bound once: a second run reports nothing.
    console_.clear();
    // The second run finds the Methodrefs already bound, so it gives the same 3 with no new
    // console lines.
    EXPECT_EQ(call(runner, "f", "()I").asInt(), 3);
    EXPECT_TRUE(console_.lines().empty());
}

// A String or builder method the engine does not implement, static or not, takes its arguments
// and leaves what its descriptor returns, so that the code javac puts around the call (a pop or
// pop2 for a dropped result) finds the stack as it expects.
TEST_F(Dispatch, UnimplementedMethodsLeaveWhatTheyReturn) {
    // Left names what the call leaves on the stack. Receiver is the builder itself, Null is a null
    // reference, Int is int 0, and Long is a two-slot zero, which the cases also expect for double
    // results. Nothing means a void call that leaves nothing.
    enum class Left { Receiver, Null, Int, Long, Nothing };
    // One table row: the class and method to call, the bytes that push its arguments, what it
    // leaves, and whether it is static.
    struct Case {
        const char* cls;
        const char* name;
        const char* desc;
        std::vector<uint8_t> args;
        Left left;
        bool isStatic = false;
    };
    // The three class names are kept as locals; str also tells String cases from builder cases
    // below.
    const char* sb = "java/lang/StringBuilder";
    const char* sbuf = "java/lang/StringBuffer";
    const char* str = "java/lang/String";
    // Non-static builder cases run on a builder made from "x", and String cases run on "abc". The
    // static cases have no receiver.
    const Case cases[] = {
        {sb, "append", "(C)Ljava/lang/StringBuilder;", {OP_bipush, 'c'}, Left::Receiver},
        {sbuf, "append", "(Z)Ljava/lang/StringBuffer;", {OP_iconst_1}, Left::Receiver},
        {sb, "append", "(Ljava/lang/Object;)Ljava/lang/StringBuilder;", {OP_aconst_null}, Left::Receiver},
        {sbuf, "reverse", "()Ljava/lang/StringBuffer;", {}, Left::Receiver},
        {sb, "insert", "(IJ)Ljava/lang/StringBuffer;", {OP_iconst_0, OP_lconst_1}, Left::Receiver},
        {sb, "substring", "(II)Ljava/lang/String;", {OP_iconst_0, OP_iconst_1}, Left::Null},
        {str, "toCharArray", "()[C", {}, Left::Null},
        {str, "charAt", "(I)C", {OP_iconst_1}, Left::Int},
        {sb, "length", "()I", {}, Left::Int},
        {str, "isEmpty", "()Z", {}, Left::Int},
        // No String or builder method returns these; a hand-made page may name one.
        {str, "longOf", "()J", {}, Left::Long},
        {str, "doubleOf", "()D", {}, Left::Long},
        {str, "floatOf", "()F", {}, Left::Int},
        {sb, "setLength", "(I)V", {OP_iconst_0}, Left::Nothing},
        {str, "getChars", "(II[CI)V", {OP_iconst_0, OP_iconst_1, OP_aconst_null, OP_iconst_0}, Left::Nothing},
        {str,
         "join",
         "(Ljava/lang/CharSequence;[Ljava/lang/CharSequence;)Ljava/lang/String;",
         {OP_aconst_null, OP_aconst_null},
         Left::Null,
         true},
        {str, "copyValueOf", "([C)Ljava/lang/String;", {OP_aconst_null}, Left::Null, true},
        // Hand-made static ones: a builder with no receiver to give back gives null.
        {sb, "ofLength", "(I)Ljava/lang/StringBuilder;", {OP_iconst_1}, Left::Null, true},
        {str, "charOf", "(J)C", {OP_lconst_1}, Left::Int, true},
        {str, "longOf", "(I)J", {OP_iconst_1}, Left::Long, true},
        {str, "doubleOf", "(Ljava/lang/String;)D", {OP_aconst_null}, Left::Long, true},
        {str, "clear", "(ILjava/lang/Object;)V", {OP_iconst_0, OP_aconst_null}, Left::Nothing, true},
    };
    // Each case gets its own page, so its Methodref is bound fresh and its console message can be
    // counted alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.isStatic ? "static " : "") + c.cls + "." + c.name + c.desc);
        PageBuilder page(freshName());
        // Any class other than String counts as a builder here.
        const bool builder = std::string_view(c.cls) != str;
        std::vector<uint8_t> receiver;
        // A static call has no receiver to push. A builder receiver is built with newBuilder so
        // that the Receiver case can check its text afterwards.
        if (!c.isStatic)
            receiver =
                builder ? newBuilder(page, c.cls, u16op(OP_ldc_w, page.string("x")), "(Ljava/lang/String;)V")
                        : u16op(OP_ldc_w, page.string("abc"));
        // One Methodref index is shared by both methods below. The first call binds it, and the
        // second finds it already bound.
        const std::vector<uint8_t> invoke =
            u16op(c.isStatic ? OP_invokestatic : OP_invokevirtual, page.methodRef(c.cls, c.name, c.desc));
        // The call as a statement: its result dropped as javac drops it, 42 under it.
        std::vector<uint8_t> drop;
        if (c.left == Left::Long) drop = {OP_pop2};
        if (c.left != Left::Long && c.left != Left::Nothing) drop = {OP_pop};
        // 42 is pushed before the call and returned after the drop. It comes back only if the call
        // consumed its arguments and left exactly one result of the expected width.
        page.method("statement", "()I",
                    op::code({{OP_bipush, 42}, receiver, c.args, invoke, drop, {OP_ireturn}}));
        // The call's result returned.
        const bool ref = c.left == Left::Receiver || c.left == Left::Null;
        const char* desc = ref ? "()Ljava/lang/Object;" : c.left == Left::Long ? "()J" : "()I";
        const uint8_t ret = ref ? OP_areturn : c.left == Left::Long ? OP_lreturn : OP_ireturn;
        // A void call has nothing to return, so no result method is built for it.
        if (c.left != Left::Nothing) page.method("result", desc, op::code({receiver, c.args, invoke, {ret}}));
        PageRunner* runner = load(page);

        // A ScriptError becomes a test failure here, so the remaining cases still run.
        try {
            EXPECT_EQ(call(runner, "statement", "()I").asInt(), 42);
            // Void cases get an int 0 placeholder, so the clear() after the switch applies to
            // every case.
            Slot result = c.left == Left::Nothing ? Slot::ofInt(0) : call(runner, "result", desc);
            // Each case checks the kind and value of what the call left.
            switch (c.left) {
                case Left::Nothing:
                    break;
                case Left::Receiver: {
                    // The receiver comes back as a ScriptString, which is checked to be a builder.
                    ScriptString* s = asString(result.asRef());
                    ASSERT_NE(s, nullptr);
                    EXPECT_TRUE(s->isBuilder());
                    // The text is still "x", which shows that the skipped append changed nothing.
                    EXPECT_EQ(s->utf8(), "x") << "nothing appended";
                    break;
                }
                // A Null case leaves a reference slot holding null.
                case Left::Null:
                    EXPECT_EQ(result.kind, StackKind::Reference);
                    EXPECT_EQ(result.asRef(), nullptr);
                    break;
                // An Int case leaves an int slot holding 0.
                case Left::Int:
                    EXPECT_EQ(result.kind, StackKind::Int);
                    EXPECT_EQ(result.asInt(), 0);
                    break;
                // Only Long reaches the default branch, since Nothing breaks out first.
                default:
                    EXPECT_EQ(result.kind, StackKind::Long);
                    EXPECT_EQ(result.asLong(), 0);
            }
            result.clear();
        } catch (const ScriptError& e) {
            ADD_FAILURE() << e.what();
        }
        // The operand stack must be empty after both methods have returned.
        EXPECT_EQ(stack().top(), 0);
        // The binding names the method once.
        const auto lines = console_.lines();
        // Class, name and descriptor are joined with dots.
        const std::string message =
            std::string("error:->设置方法索引编号错误 ") + c.cls + "." + c.name + "." + c.desc;
        // Exactly one message appears even though two methods use the Methodref, because the
        // shared index is bound only once.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), message), 1);
        console_.clear();
    }
}

#ifdef STAGE_UNBOUNDCALLS_BUNDLE
// A page javac compiled, run as the shell runs it: append of a char as a statement and the
// concatenation of a boolean no longer end init or a frame at the call.
TEST_F(Dispatch, CompiledCallsOfUnimplementedMethodsLetTheMethodGoOn) {
    // The bundle root set here is where getPageRunner looks up "scriptPages/PageMain".
    PageRunner::setBundleRoot(STAGE_UNBOUNDCALLS_BUNDLE);
    PageRunner* page = PageRunner::getPageRunner("scriptPages/PageMain");
    // The page must define init before it is invoked.
    ASSERT_NE(page->getMethod("init", "()V"), nullptr);
    try {
        // init runs once and run runs for two frames, as the shell calls them. Any ScriptError
        // fails the test instead of ending it.
        page->invokeMethod(0, "init", "()V");
        for (int frame = 0; frame < 2; ++frame)
            page->invokeMethod(0, "run", "()V");
    } catch (const ScriptError& e) {
        ADD_FAILURE() << e.what();
    }
    // Each frame's 300000 static calls left nothing behind and gave null every time.
    EXPECT_EQ(console_.printed(),
              "init: init ab\ninit end\n"
              "run 1: run ab\nrun 1 static: 200000\nrun 1 end\n"
              "run 2: run ab\nrun 2 static: 200000\nrun 2 end\n");
    // The empty stack confirms that none of the calls in init or the frames left anything behind.
    EXPECT_EQ(stack().top(), 0);
    const auto lines = console_.lines();
    // Each of these unimplemented methods is reported once over init and both frames, so binding
    // happens once per Methodref.
    for (const char* method :
         {"StringBuilder.append.(C)Ljava/lang/StringBuilder;",
          "StringBuilder.append.(Z)Ljava/lang/StringBuilder;",
          "String.join.(Ljava/lang/CharSequence;[Ljava/lang/CharSequence;)Ljava/lang/String;",
          "String.copyValueOf.([C)Ljava/lang/String;"}) {
        const std::string message = std::string("error:->设置方法索引编号错误 java/lang/") + method;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), message), 1) << message;
    }

    // One row per page method called directly, with the type of what it should return.
    struct Case {
        const char* name;
        const char* desc;
        const char* text;  // the string's text ("<null>" for null), or nullptr for int 0
    };
    // A reference result is checked by its text, with "<null>" standing for null, and a row with
    // no text expects int 0. "chained" returns "xd" because the skipped builder call gives back
    // its receiver.
    const Case cases[] = {
        {"chained", "()Ljava/lang/String;", "xd"},  // the builder returned is the receiver
        {"replaced", "()Ljava/lang/String;", "<null>"},
        {"joined", "()Ljava/lang/String;", "<null>"},  // static
        {"copied", "()Ljava/lang/String;", "<null>"},  // static
        {"cleared", "()Ljava/lang/String;", "kept"},  // void: nothing left, nothing done
        {"charAt", "()C", nullptr},
        {"isEmpty", "()Z", nullptr},
        {"builderLength", "()I", nullptr},
    };
    // Each method is called on its own and must leave the stack empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A ScriptError fails this case but lets the others run.
        try {
            Slot result = call(page, c.name, c.desc);
            // A row with text expects a reference, and a row without text expects int 0.
            if (c.text) {
                EXPECT_EQ(result.kind, StackKind::Reference);
                EXPECT_EQ(text(result.asRef()), c.text);
            } else {
                EXPECT_EQ(result.kind, StackKind::Int);
                EXPECT_EQ(result.asInt(), 0);
            }
            result.clear();
        } catch (const ScriptError& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(stack().top(), 0);
    }
}
#endif

// Shape is written under root_ so that loading the page can resolve its class. It is a static
// method, so local 0 is the int argument and twice returns arg*2. f computes twice(21) = 42. The
// receiver-taking run binds 0 and only drops its null, which leaves 42 for ireturn.
TEST_F(Dispatch, InterfaceMethodrefsAreBoundAndCalledLikeMethodrefs) {
    // freshName("Shape") gives the class a fresh name, so pages from earlier runs do not collide
    // with it.
    PageBuilder shape(freshName("Shape"));
    // Static method: iload_0 reads the int argument, which is doubled and returned.
    shape.method("twice", "(I)I", {OP_iload_0, OP_iconst_2, OP_imul, OP_ireturn});
    // Writing the class under root_ lets the page below resolve its InterfaceMethodrefs.
    shape.writeTo(root_);
    PageBuilder page(freshName());
    // javac calls a static method of an interface through an InterfaceMethodref.
    uint16_t twice = page.interfaceMethodRef(shape.className(), "twice", "(I)I");
    // With a receiver (a default method) the call binds 0 and drops only the receiver.
    uint16_t run = page.interfaceMethodRef(shape.className(), "run", "()V");
    page.method("f", "()I",
                op::code({{OP_bipush, 21},
                          u16op(OP_invokestatic, twice),
                          {OP_aconst_null},
                          u16op(OP_invokespecial, run),
                          {OP_ireturn}}));
    PageRunner* runner = load(page);
    // Both calls give 42, so the InterfaceMethodrefs bound on the first call work again on the
    // second.
    EXPECT_EQ(call(runner, "f", "()I").asInt(), 42);
    EXPECT_EQ(call(runner, "f", "()I").asInt(), 42);
}

// abs, bound for the test: records what it is given.
std::vector<int32_t> absArguments;
// Records each argument before returning the absolute value, so the test can see which calls
// actually reached the function.
int32_t recordingAbs(int32_t v) {
    absArguments.push_back(v);
    return v < 0 ? -v : v;
}

// Wraps a single binding list into a one-class table and installs it. NativeBindings::install can
// throw when the set disagrees with its rows.
void installForTest(std::span<const NativeBinding> bindings) {
    const NativeClassBindings tables[] = {{bindings}};
    NativeBindings::install(tables);
}

// Code 301 is bound to recordingAbs. bipush 0xFB is -5, so abs returns 5. max, code 302, is not
// built: its 9 and 8 stay on the stack and iadd gives 17. absArguments holding only -5 shows that
// max never reached the bound function. The BaseMath error is counted once over three calls.
TEST_F(Dispatch, ApiCodesGoToTheirClassAndUnbuiltOnesReportOnce) {
    // A static array, so the bindings can be referenced after this line returns.
    static const NativeBinding math[] = {native::bind(301, &recordingAbs)};
    installForTest(math);
    // The record is cleared after install, so only calls from this test appear in it.
    absArguments.clear();
    PageBuilder page(freshName());
    uint16_t abs = page.methodRef("scriptAPI/baseAPI/BaseMath", "abs", "(I)I");
    uint16_t max = page.methodRef("scriptAPI/baseAPI/BaseMath", "max", "(II)I");
    uint16_t width = page.methodRef("scriptAPI/baseAPI/BasePaint", "getFontHeight", "()I");
    page.method("abs", "()I", op::code({{OP_bipush, 0xFB}, u16op(OP_invokestatic, abs), {OP_ireturn}}));
    // max is not built: nothing popped, so its two arguments stay and 9 + 8 is what adds up.
    page.method("max", "()I",
                op::code({{OP_bipush, 9, OP_bipush, 8}, u16op(OP_invokestatic, max), {OP_iadd, OP_ireturn}}));
    page.method("paint", "()V", op::code({u16op(OP_invokestatic, width), {OP_return}}));
    PageRunner* runner = load(page);
    // -5 passes through recordingAbs and comes back as 5.
    EXPECT_EQ(call(runner, "abs", "()I").asInt(), 5);
    // max is called three times: the result stays 17 on every call and the error is still counted
    // once.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(call(runner, "max", "()I").asInt(), 17);
    // Only the abs call reached the bound function.
    EXPECT_EQ(absArguments, (std::vector<int32_t>{-5}));
    auto lines = console_.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "error: invokeBaseMath"), 1);
    // The unbuilt code 302 is named in the console as well.
    EXPECT_TRUE(console_.contains("native method 302 is not built yet"));
    // A drawing class that binds none of its codes.
    call(runner, "paint", "()V");
    EXPECT_TRUE(console_.contains("error: invokeBasePaint"));
}

// Functions bound for the test to rows of mixed parameter kinds; each records what it got.
struct Received {
    std::string text;
    std::vector<int64_t> numbers;
    ScriptObject* object = nullptr;
};
Received received;

// The row's String, two ints and byte array arrive in declaration order. A null name is recorded
// as "(null)". Returning true gives 1 through ireturn.
bool takeMap(ScriptString* name, int32_t rows, int32_t cols, NSBaseArray* data) {
    received = {name ? name->utf8() : "(null)", {rows, cols}, data};
    return true;
}

// The long keeps its full 64 bits alongside the int. Returning bit+1 makes the result show the
// value that arrived: 4 gives 5.
int32_t takeField(int64_t value, int32_t bit) {
    received = {"", {value, bit}, nullptr};
    return bit + 1;
}

// Records the text and key joined by "|" and the flag as a number. Returns a two-element String
// array so the caller can check the length.
Ref<NSBaseArray> takeSplit(ScriptString* text, ScriptString* key, bool dropEmpty) {
    received = {(text ? text->utf8() : "(null)") + "|" + (key ? key->utf8() : "(null)"), {dropEmpty}, nullptr};
    return NSBaseArray::initWithInfo(NSBaseArray::String, 2);
}

// Each method pushes arguments in descriptor order, and the bound function must receive them in
// that same order.
TEST_F(Dispatch, BoundFunctionsGetTheirArgumentsInDeclarationOrder) {
    // A static array, so the bindings can be referenced after this line returns.
    static const NativeBinding bound[] = {
        native::bind(390, &takeMap),
        native::bind(464, &takeField),
        native::bind(1003, &takeSplit),
    };
    installForTest(bound);
    PageBuilder page(freshName());
    uint16_t map = page.methodRef("scriptAPI/baseAPI/BaseRes", "newBufferMap", "(Ljava/lang/String;II[B)Z");
    uint16_t field = page.methodRef("scriptAPI/baseAPI/BaseUtil", "getField", "(JI)I");
    uint16_t split = page.methodRef("scriptAPI/extAPI/ExtAPI", "split",
                                    "(Ljava/lang/String;Ljava/lang/String;Z)[Ljava/lang/String;");
    // In this static method, local 0 is the byte array that the test pushes before the call.
    page.method("map", "([B)I",
                op::code({u16op(OP_ldc_w, page.string("m")),
                          {OP_iconst_2, OP_iconst_3, OP_aload_0},
                          u16op(OP_invokestatic, map),
                          {OP_ireturn}}));
    // A string where the int row count goes reads as 0 (a pop of the wrong kind).
    page.method("wrongKind", "()I",
                op::code({u16op(OP_ldc_w, page.string("m")),
                          u16op(OP_ldc_w, page.string("not an int")),
                          {OP_iconst_3, OP_aconst_null},
                          u16op(OP_invokestatic, map),
                          {OP_ireturn}}));
    // 1<<40 does not fit in 32 bits, so a matching recorded value shows that the whole long was
    // passed.
    page.method("field", "()I",
                op::code({u16op(OP_ldc2_w, page.longConstant(1LL << 40)),
                          {OP_iconst_4},
                          u16op(OP_invokestatic, field),
                          {OP_ireturn}}));
    // The flag comes from iconst_1, so dropEmpty arrives as 1.
    page.method("split", "()[Ljava/lang/String;",
                op::code({u16op(OP_ldc_w, page.string("a,,b")),
                          u16op(OP_ldc_w, page.string(",")),
                          {OP_iconst_1},
                          u16op(OP_invokestatic, split),
                          {OP_areturn}}));
    PageRunner* runner = load(page);

    // A one-element byte array whose address is compared with what takeMap records.
    Ref<NSBaseArray> bytes = NSBaseArray::initWithInfo(NSBaseArray::Byte, 1);
    // The array is pushed as the argument to map, which reads it from local 0.
    stack().push(bytes.get());
    // takeMap returned true, so ireturn gives 1.
    EXPECT_EQ(call(runner, "map", "([B)I").asInt(), 1);
    EXPECT_EQ(received.text, "m");
    EXPECT_EQ(received.numbers, (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(received.object, bytes.get());

    // The bound function still returns true, so the result is 1 even though rows arrived as 0.
    EXPECT_EQ(call(runner, "wrongKind", "()I").asInt(), 1);
    EXPECT_EQ(received.numbers, (std::vector<int64_t>{0, 3}));
    EXPECT_EQ(received.object, nullptr);

    // 4 + 1 = 5, and the long below must still hold 1<<40.
    EXPECT_EQ(call(runner, "field", "()I").asInt(), 5);
    EXPECT_EQ(received.numbers, (std::vector<int64_t>{1LL << 40, 4}));

    // Through the ext interface's argument array, to the same kind of function.
    Slot parts = call(runner, "split", "()[Ljava/lang/String;");
    // The array from takeSplit comes back as the method's result.
    ASSERT_NE(asArray(parts.asRef()), nullptr);
    EXPECT_EQ(asArray(parts.asRef())->getLength(), 2);
    parts.clear();
    // The text and key arrive unchanged and in order.
    EXPECT_EQ(received.text, "a,,b|,");
    EXPECT_EQ(received.numbers, (std::vector<int64_t>{1}));
    EXPECT_EQ(stack().top(), 0);
    // The message expression, including front(), is evaluated only when the list is non-empty.
    EXPECT_TRUE(console_.lines().empty()) << console_.lines().front();
}

int32_t takesAString(ScriptString*) {
    return 0;
}
void takesAnInt(int32_t) {}
bool givesABoolean(ScriptObject*) {
    return false;
}
int32_t anyObjectGivesAnInt(ScriptObject*) {
    return 0;
}
int32_t stringGivesAnInt(ScriptString*) {
    return 0;
}
void handleAsItIs(int32_t, std::string_view) {}
Ref<ScriptString> appendGivingAString(ScriptObject*, ScriptString* text) {
    return text;
}
Ref<ScriptObject> toStringOfAString(ScriptString* receiver) {
    return receiver;
}

TEST_F(Dispatch, BindingsThatDisagreeWithTheirRowsFailAtStartUpNamingTheRow) {
    struct Case {
        NativeBinding binding;
        const char* problem;  // "" when the binding is sound
    } cases[] = {
        // setColor(I)V bound to a function taking a string.
        {native::bind(255, &takesAString), "native row 255 scriptAPI/baseAPI/BasePaint.setColor(I)V"},
        // getStringWidth(Ljava/lang/String;)I bound to one taking an int and giving nothing.
        {native::bind(252, &takesAnInt), "the bound function is (I)V, the row needs (T)I"},
        // isImageExist gives a boolean: a function giving an int does not serve.
        {native::bind(273, &anyObjectGivesAnInt), "native row 273"},
        // One parameter too many.
        {native::bind(267, &takesAnInt), "native row 267"},
        // A marker row needs a handler.
        {native::bind(28, &givesABoolean), "takes any descriptor, so it needs a handler"},
        // An instance method takes its receiver first.
        {native::bind(26, &stringGivesAnInt), "native row 26 java/lang/String.length()I"},
        {native::bind(1109, &takesAnInt), "native code 1109 is bound but has no row"},
        // A builder's receiver is any object: a parameter taking only strings does not serve.
        {native::method(53, &toStringOfAString), "native row 53 java/lang/StringBuilder.toString()"},
        // Sound: any reference may arrive as an object; a method takes its receiver first; a
        // string may be given where an object is wanted; a placeholder takes any row.
        {native::bind(273, &givesABoolean), ""},
        {native::method(26, &stringGivesAnInt), ""},
        {native::method(52, &appendGivingAString), ""},
        {native::handler(1, &handleAsItIs), "native code 1 is bound twice"},
        {native::placeholder(273, &handleAsItIs), ""},
    };
    for (const Case& c : cases) {
        const NativeClassBindings tables[] = {{std::span(&c.binding, 1)}};
        const std::vector<std::string> problems = NativeBindings::check(tables);
        if (*c.problem == '\0') {
            // Sound against its rows; a String row's code is bound already, which is the only clash.
            for (const std::string& problem : problems)
                EXPECT_EQ(problem, "native code " + std::to_string(c.binding.code) + " is bound twice");
            continue;
        }
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const std::string& p) { return p.find(c.problem) != std::string::npos; }))
            << c.binding.code << " " << c.problem << ": " << ::testing::PrintToString(problems);
    }

    // A real binding replaces a placeholder of its code, in either order.
    const NativeBinding pair[] = {native::placeholder(273, &handleAsItIs), native::bind(273, &givesABoolean)};
    const NativeClassBindings pairTable[] = {{pair}};
    EXPECT_TRUE(NativeBindings::check(pairTable).empty());

    // install refuses the whole set and keeps what was bound.
    const NativeBinding* boundBefore = NativeBindings::find(301);
    const NativeBinding wrong[] = {native::bind(301, &recordingAbs), native::bind(255, &takesAString)};
    const NativeClassBindings wrongTable[] = {{wrong}};
    try {
        NativeBindings::install(wrongTable);
        ADD_FAILURE() << "a mismatch must fail";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("native row 255 scriptAPI/baseAPI/BasePaint.setColor(I)V"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(NativeBindings::find(301), boundBefore);
    EXPECT_NE(NativeBindings::find(255), nullptr);
}

TEST_F(Dispatch, PrintAndPrintlnWriteTheTextToStandardOutput) {
    PageBuilder page(freshName());
    uint16_t println = page.methodRef("scriptAPI/baseAPI/BaseUtil", "println", "(Ljava/lang/String;)V");
    uint16_t print = page.methodRef("scriptAPI/baseAPI/BaseUtil", "print", "(Ljava/lang/String;)V");
    page.method("f", "()V",
                op::code({u16op(OP_ldc_w, page.string("你好")),
                          u16op(OP_invokestatic, print),
                          u16op(OP_ldc_w, page.string(" world")),
                          u16op(OP_invokestatic, println),
                          {OP_aconst_null},
                          u16op(OP_invokestatic, println),
                          {OP_return}}));
    call(load(page), "f", "()V");
    EXPECT_EQ(console_.printed(), "你好 world\nnull\n") << ::testing::PrintToString(console_.lines());
}

// Maps "split" to 1001, "charOf" with descriptor "()C" to 1002, and "mixed" to 1003. Every other
// name gets 0. Each call is recorded with its arguments before a result is chosen: 1001 gives a
// one-element String array holding "part", 1003 gives the long 1<<33, and any other code gives int
// 65.
struct RecordingExt : ExtMethodInterface {
    std::vector<std::pair<int32_t, NativeArgs>> calls;
    // The class name is ignored, and charOf matches only with the descriptor "()C".
    int32_t getMethodType(std::string_view, std::string_view name, std::string_view desc) override {
        if (name == "split") return 1001;
        if (name == "charOf" && desc == "()C") return 1002;
        if (name == "mixed") return 1003;
        return 0;
    }
    // The arguments are stored as given, so the test can inspect their kinds and order afterwards.
    NativeValue invokeMethod(int32_t code, const NativeArgs& params) override {
        calls.emplace_back(code, params);
        if (code == 1001) {
            // A one-element array holding "part", so the test can read element 0.
            auto parts = NSBaseArray::initWithInfo(NSBaseArray::String, 1);
            parts->setStringValue(0, ScriptString::make(u"part").get());
            return NativeValue::ofObject(parts);
        }
        if (code == 1003) return NativeValue::ofLong(1LL << 33);
        return NativeValue::ofInt(65);
    }
};

// Codes from 901 receive their arguments as an array. ExtAPI calls go to the installed
// RecordingExt, and AppstoreAPI's isCanMakePayments reaches code 902, which is bound to a lambda
// returning true.
TEST_F(Dispatch, ArgumentArraysForExtAndAppstoreCodes) {
    auto ext = std::make_shared<RecordingExt>();
    PageRunner::setExtMethodInterface(ext);
    // The lambda is converted to a plain function pointer with unary +.
    static const NativeBinding store[] = {native::bind(902, +[] { return true; })};
    installForTest(store);
    PageBuilder page(freshName());
    uint16_t split =
        page.methodRef("scriptAPI/extAPI/ExtAPI", "split", "(Ljava/lang/String;II)[Ljava/lang/String;");
    uint16_t charOf = page.methodRef("scriptAPI/extAPI/ExtAPI", "charOf", "()C");
    uint16_t mixed = page.methodRef("scriptAPI/extAPI/ExtAPI", "mixed", "(JLjava/lang/String;[IC)J");
    uint16_t canPay = page.methodRef("scriptAPI/extAPI/AppstoreAPI", "isCanMakePayments", "()Z");
    page.method("split", "()[Ljava/lang/String;",
                op::code({u16op(OP_ldc_w, page.string("a b")),
                          {OP_bipush, 5, OP_iconst_0},
                          u16op(OP_invokestatic, split),
                          {OP_areturn}}));
    page.method("charOf", "()I", op::code({{OP_bipush, 3}, u16op(OP_invokestatic, charOf), {OP_ireturn}}));
    page.method("mixed", "()J",
                op::code({u16op(OP_ldc2_w, page.longConstant(-2)),
                          {OP_aconst_null, OP_aconst_null, OP_iconst_1},
                          u16op(OP_invokestatic, mixed),
                          {OP_lreturn}}));
    // The bound lambda returns true, so canPay returns 1.
    page.method("canPay", "()I", op::code({u16op(OP_invokestatic, canPay), {OP_ireturn}}));
    PageRunner* runner = load(page);

    // split's three arguments reach RecordingExt as one array, in declaration order.
    Slot parts = call(runner, "split", "()[Ljava/lang/String;");
    ASSERT_NE(asArray(parts.asRef()), nullptr);
    EXPECT_EQ(text(asArray(parts.asRef())->getStringValue(0)), "part");
    parts.clear();
    ASSERT_EQ(ext->calls.size(), 1u);
    const NativeArgs& args = ext->calls[0].second;
    // Three entries: the string, then the ints 5 and 0.
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(text(args[0].object.get()), "a b");
    EXPECT_EQ(args[1].kind, NativeValue::Kind::Int);
    EXPECT_EQ(args[1].intValue(), 5);
    EXPECT_EQ(args[2].intValue(), 0);

    // A char result pushes nothing. The 3 pushed before the call is what ireturn gives, and
    // RecordingExt's 65 is lost.
    EXPECT_EQ(call(runner, "charOf", "()I").asInt(), 3) << "a char result pushes nothing";
    EXPECT_TRUE(console_.contains("----解析extMethod错误，返回未知错误类型"));

    // The long result from code 1003 comes back intact.
    EXPECT_EQ(call(runner, "mixed", "()J").asLong(), 1LL << 33);
    const NativeArgs& mixedArgs = ext->calls.back().second;
    ASSERT_EQ(mixedArgs.size(), 4u);
    // The long argument keeps its kind and its value -2.
    EXPECT_EQ(mixedArgs[0].kind, NativeValue::Kind::Long);
    EXPECT_EQ(mixedArgs[0].longValue(), -2);
    // Both null references arrive as null entries.
    EXPECT_TRUE(mixedArgs[1].isNull());
    EXPECT_TRUE(mixedArgs[2].isNull());
    // The iconst_1 pushed for the char is popped but arrives as null, and the parameter error is
    // logged.
    EXPECT_TRUE(mixedArgs[3].isNull()) << "a char parameter pops one slot and gives the null placeholder";
    EXPECT_TRUE(console_.contains("解析方法参数错误！！"));

    // Code 902 goes to the lambda bound above rather than to RecordingExt.
    EXPECT_EQ(call(runner, "canPay", "()I").asInt(), 1);
    // No call in this test left anything on the stack.
    EXPECT_EQ(stack().top(), 0);
}

#ifdef STAGE_STUB_CLASSES_DIR
// Wraps a class file into a page, as the page packer does.
platform::BytesPtr pageOf(const std::filesystem::path& classFile, const std::string& name) {
    // The file is read whole as raw bytes.
    std::ifstream in(classFile, std::ios::binary);
    platform::Bytes cls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The page starts with the name length as two big-endian bytes, so a name can be at most 65535
    // bytes. The name follows, then the class's first four bytes, a zero byte, the next four bytes
    // and eight zero bytes. The rest of the class file follows from byte 8 on.
    platform::Bytes page{static_cast<uint8_t>(name.size() >> 8), static_cast<uint8_t>(name.size())};
    page.insert(page.end(), name.begin(), name.end());
    page.insert(page.end(), cls.begin(), cls.begin() + 4);
    page.push_back(0);
    page.insert(page.end(), cls.begin() + 4, cls.begin() + 8);
    page.insert(page.end(), 8, 0);
    page.insert(page.end(), cls.begin() + 8, cls.end());
    return platform::makeBytes(std::move(page));
}

// Every stub class under scriptAPI is parsed, and each of its methods other than <init> and
// <clinit> gets a Methodref on a fresh page. Binding each Methodref must find a row with the same
// name and descriptor, print nothing, and use a code no other stub method has. The final count
// requires exactly one stub method per scriptAPI row.
TEST_F(Dispatch, EveryStubMethodJavacCompiledBindsToItsRowSilently) {
    registerScriptApi();
    // STAGE_STUB_CLASSES_DIR is the root under which the stub classes are searched.
    std::filesystem::path stubs = STAGE_STUB_CLASSES_DIR;
    // The set catches a code bound by two different stub methods.
    std::set<int32_t> codes;
    size_t methods = 0;
    // Only files ending in .class are considered.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(stubs / "scriptAPI")) {
        if (entry.path().extension() != ".class") continue;
        // The path relative to the stubs root, without its extension and with '/' separators, is
        // the class name that the Methodrefs use.
        std::string name =
            std::filesystem::relative(entry.path(), stubs).replace_extension().generic_string();
        PageRunner stub(name);
        // The class is wrapped with pageOf because parseClassFile reads the page layout, not a
        // bare class file.
        OvDataInputStream reader(pageOf(entry.path(), name));
        ASSERT_TRUE(stub.parseClassFile(name, &reader)) << name;
        // A page with one Methodref per stub method, bound as its first call would bind it.
        PageBuilder page(freshName());
        // Each entry pairs a Methodref index with the stub method it names.
        std::vector<std::pair<uint16_t, const Method*>> refs;
        for (const auto& m : stub.methods()) {
            if (m->name == "<init>" || m->name == "<clinit>") continue;
            refs.emplace_back(page.methodRef(name, m->name, m->dec), m.get());
        }
        // The page holding the Methodrefs is loaded so that its constants can be read back.
        PageRunner* runner = load(page);
        for (auto& [index, m] : refs) {
            // The console is cleared per method, so any message can be traced back to that
            // binding.
            console_.clear();
            // The constant is read back from the loaded page by the index recorded when it was
            // added.
            Constant* ref = runner->constantAt(index);
            // setMethodType binds the constant the way its first call would, storing the result in
            // methodType.
            runner->setMethodType(*ref);
            const NativeMethodRow* row = nullptr;
            // The scan runs through every row, so if several rows share the code, the last one is
            // kept.
            for (const NativeMethodRow& r : NativeBindingTable::rows())
                if (r.code == ref->methodType) row = &r;
            ASSERT_NE(row, nullptr) << name << "." << m->name << m->dec << " bound " << ref->methodType;
            EXPECT_EQ(row->name, m->name) << name << "." << m->name << m->dec;
            EXPECT_EQ(row->descriptor, m->dec) << name << "." << m->name;
            EXPECT_TRUE(console_.lines().empty()) << name << "." << m->name << m->dec;
            // insert returns false when the code is already in the set.
            EXPECT_TRUE(codes.insert(ref->methodType).second) << "code " << ref->methodType << " twice";
            ++methods;
        }
    }
    size_t apiRows = 0;
    // Rows whose class starts with "scriptAPI/" are counted, to be compared with the number of
    // stub methods bound.
    for (const NativeMethodRow& r : NativeBindingTable::rows())
        if (r.className.starts_with("scriptAPI/")) ++apiRows;
    EXPECT_EQ(methods, apiRows) << "one stub method per API row";
}
#endif

}  // namespace
}  // namespace vmtest
