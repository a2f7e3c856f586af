// Loading script pages: the container, the constant pool, attributes, descriptors,
// the class cache and "<clinit>", damaged pages and bundle paths.
#include <fstream>

#include "classes/engine/vm/Descriptor.h"
#include "classes/engine/vm/PageLoader.h"
#include "tests/classes/engine/vm/VmTestSupport.h"

namespace vmtest {
namespace {

using Loader = VmTest;

// A long occupies two constant-pool slots. After the class name, its Class entry and two utf8
// entries (1 to 4), the long lands at 5, slot 6 is a placeholder, and the next integer gets 7.
TEST_F(Loader, LongTakesTwoSlotsAndParsingContinuesAfterIt) {
    PageBuilder page(freshName());  // entries 1 and 2: the class name and its Class entry
    page.utf8("x");
    page.utf8("y");
    uint16_t big = page.longConstant(0x123456789ALL);
    uint16_t after = page.integer(77);
    ASSERT_EQ(big, 5);
    ASSERT_EQ(after, 7);
    // ldc2_w takes a two-byte index, high byte first, so 0 and 5 select entry 5.
    page.method("f", "()J", {OP_ldc2_w, 0, 5, OP_lreturn});
    PageRunner* runner = load(page);
    EXPECT_EQ(runner->constantAt(5)->long1, 0x123456789ALL);
    // The placeholder slot keeps the Long tag with a zero value.
    EXPECT_EQ(runner->constantAt(6)->tag, Constant::Long);
    EXPECT_EQ(runner->constantAt(6)->long1, 0);
    EXPECT_EQ(runner->constantAt(7)->int1, 77);
    EXPECT_EQ(call(runner, "f", "()J").asLong(), 0x123456789ALL);
}

TEST_F(Loader, FloatAndDoubleConstantsAreReportedAndConsumedBySize) {
    PageBuilder page(freshName());
    uint16_t f = page.floatConstant(0x3F800000);
    page.doubleConstant(0x3FF0000000000000ULL);
    uint16_t seven = page.integer(7);
    // ldc of a Float pushes nothing: the 1 below it is what returns.
    page.method("f", "()I", {OP_iconst_1, OP_ldc, static_cast<uint8_t>(f), OP_ireturn});
    page.method("g", "()I", {OP_ldc, static_cast<uint8_t>(seven), OP_ireturn});
    PageRunner* runner = load(page);
    // Each unsupported kind prints its own report during load, yet the page still loads and runs.
    EXPECT_TRUE(console_.contains("暂不支持float类型 请检查！"));
    EXPECT_TRUE(console_.contains("暂不支持double类型 请检查！"));
    EXPECT_EQ(call(runner, "f", "()I").asInt(), 1);
    EXPECT_EQ(call(runner, "g", "()I").asInt(), 7) << "entries after them are read in step";
}

TEST_F(Loader, CodeIsFoundByNameAndAMethodWithoutCodeDoesNothing) {
    PageBuilder page(freshName());
    // Placing another attribute before Code checks that the loader finds the code by its attribute
    // name rather than by its position.
    page.method("f", "()I", {OP_bipush, 42, OP_ireturn}, 10, /*otherAttributeFirst=*/true);
    page.methodWithoutCode("g", "(I)V");
    PageRunner* runner = load(page);
    EXPECT_EQ(call(runner, "f", "()I").asInt(), 42);
    // Loading g prints a line saying it has no code.
    EXPECT_TRUE(console_.contains("has no code"));
    // The int pushed as g's argument stays on the stack afterwards, so the stack top is still 1.
    stack().pushInt(5);
    call(runner, "g", "(I)V");
    EXPECT_EQ(stack().top(), 1) << "a method without code pops nothing";
    // Leaves the stack empty again for the fixture.
    stack().resetTo(0);
}

TEST_F(Loader, DamagedPagesLeaveAnEmptyClassReportedOnceAndNotReadAgain) {
    // Each case damages a page differently, either by a header magic that differs from the good
    // one or by an unreadable constant.
    struct Case {
        const char* what;
        std::function<void(PageBuilder&)> damage;
        uint32_t magic;
    } cases[] = {
        {"bad magic", [](PageBuilder&) {}, 0xCAFEBABF},
        {"unknown tag",
         [](PageBuilder& p) {
             // A constant whose tag the loader does not know makes the rest of the pool
             // unreadable.
             p.rawConstant(99, {1, 2, 3});
         },
         0xCAFEBABE},
    };
    for (const Case& c : cases) {
        console_.clear();
        PageBuilder page(freshName());
        c.damage(page);
        page.method("f", "()I", {OP_iconst_1, OP_ireturn});
        page.writeTo(root_, c.magic);
        // A failed load still returns a runner, an empty one, rather than null.
        PageRunner* runner = PageRunner::getPageRunner(page.className());
        EXPECT_TRUE(runner->isEmpty()) << c.what;
        EXPECT_TRUE(console_.contains("载入页面文件出错"))
            << c.what << ": " << ::testing::PrintToString(console_.lines());
        // The page is gone now; the cached empty class answers without reading or reporting.
        std::filesystem::remove(root_ / (page.className() + ".sc"));
        console_.clear();
        // The same pointer shows that the cache answered, since the file no longer exists.
        EXPECT_EQ(PageRunner::getPageRunner(page.className()), runner) << c.what;
        EXPECT_TRUE(console_.lines().empty()) << c.what;
    }
}

// Writes every proper prefix of a valid page, from 0 bytes up to one byte short, and each must
// load as an empty class. The machine is reset each time, so the cache cannot hand back the
// previous empty runner.
TEST_F(Loader, EveryTruncationOfAPageLoadsSafely) {
    PageBuilder page(freshName("Cut"));
    page.field("count", "I");
    uint16_t field = page.fieldRef(page.className(), "count", "I");
    uint16_t hello = page.string("héllo");
    page.longConstant(-1);
    // <clinit> stores 5 into count, which is checked once the full page loads.
    page.method("<clinit>", "()V", {OP_iconst_5, OP_putstatic, op::hi(field), op::lo(field), OP_return});
    page.method("f", "()Ljava/lang/String;", {OP_ldc, static_cast<uint8_t>(hello), OP_areturn});
    platform::Bytes full = page.build();
    for (size_t length = 0; length < full.size(); ++length) {
        PageRunner::resetMachine();
        PageRunner::setBundleRoot(root_);
        auto path = root_ / (page.className() + ".sc");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(full.data()), static_cast<std::streamsize>(length));
        PageRunner* runner = PageRunner::getPageRunner(page.className());
        EXPECT_TRUE(runner->isEmpty()) << "cut at " << length;
    }
    PageRunner::resetMachine();
    PageRunner::setBundleRoot(root_);
    // Loading the full page and running its code shows that each prefix failed only because it was
    // cut short.
    PageRunner* runner = load(page);
    ASSERT_FALSE(runner->isEmpty());
    EXPECT_EQ(runner->fieldNamed("count")->intValue, 5);
    Slot result = call(runner, "f", "()Ljava/lang/String;");
    EXPECT_EQ(text(result.asRef()), "héllo");
    result.clear();
}

// A page with no file prints two lines, one of them naming the class, and is then cached empty
// just like a damaged page.
TEST_F(Loader, MissingPageIsReportedAndCachedEmpty) {
    std::string name = freshName("Missing");
    PageRunner* runner = PageRunner::getPageRunner(name);
    EXPECT_TRUE(runner->isEmpty());
    EXPECT_TRUE(console_.contains("载入类为空：" + name));
    EXPECT_TRUE(console_.contains("载入页面文件为空！"));
    console_.clear();
    EXPECT_EQ(PageRunner::getPageRunner(name), runner);
    EXPECT_TRUE(console_.lines().empty());
}

// pagePath maps a slash-separated class name to a .sc file under the root. It returns nullopt for
// an empty name, an absolute path, . or .. parts, empty parts, backslashes or a trailing slash.
TEST(PagePath, ClassNamesStayInsideTheBundle) {
    std::filesystem::path root = "/bundle";
    EXPECT_EQ(LocalPageLoader::pagePath(root, "scriptPages/PageMain"), root / "scriptPages" / "PageMain.sc");
    EXPECT_EQ(LocalPageLoader::pagePath(root, "scriptPages/PageMain$Inner"),
              root / "scriptPages" / "PageMain$Inner.sc");
    for (const char* bad : {"", "/etc/passwd", "../secret", "scriptPages/../../x", "scriptPages//A", "a/./b",
                            "scriptPages\\..\\x", "scriptPages/"}) {
        EXPECT_EQ(LocalPageLoader::pagePath(root, bad), std::nullopt) << bad;
    }
}

// Each case pins the list of parameter kinds, the parameter count (always the list's length) and
// the return code. A char parameter is the only input that prints the parse error, while a char
// return gives code 0 silently.
TEST(Descriptor, SlotsKindsAndReturnCodes) {
    struct Case {
        const char* desc;
        std::vector<uint8_t> types;
        int32_t returnCode;
        bool reported;
    } cases[] = {
        {"(IJ[ILjava/lang/String;)V", {1, 3, 2, 0, 0}, 1, false},
        {"(Lscript/Level;I)I", {0, 1}, 5, false},
        {"(CI)V", {0, 1}, 1, true},
        {"([[Ljava/lang/String;[JZ)[I", {0, 0, 1}, 8, false},
        {"()C", {}, 0, false},
        {"(BS)J", {1, 1}, 6, false},
        {"()Ljava/lang/Object;", {}, 7, false},
        {"()Z", {}, 3, false},
    };
    for (const Case& c : cases) {
        platform::ConsoleCapture console;
        EXPECT_EQ(descriptor::getParamTypes(c.desc), c.types) << c.desc;
        EXPECT_EQ(descriptor::getParamNum(c.desc), static_cast<int32_t>(c.types.size())) << c.desc;
        EXPECT_EQ(descriptor::getReturnType(c.desc), c.returnCode) << c.desc;
        EXPECT_EQ(console.contains("解析方法参数错误！！"), c.reported) << c.desc;
    }
}

// Only fieldrefs naming the page's own class get a static cell at load. Byte, short, int, boolean
// and char become int cells, long becomes a long cell, and object and array types become object
// cells.
TEST_F(Loader, StaticCellsTakeTheirKindFromTheDescriptor) {
    PageBuilder page(freshName());
    const char* descs[] = {"B", "S", "I", "Z", "C", "J", "Ljava/lang/String;", "[I"};
    for (const char* d : descs)
        page.fieldRef(page.className(), std::string("f") + d, d);
    // A fieldref to another class must not create a cell in this page.
    page.fieldRef("scriptPages/Other", "notMine", "I");
    PageRunner* runner = load(page);
    Variable::ValueType expected[] = {Variable::IntValue,    Variable::IntValue,   Variable::IntValue,
                                      Variable::IntValue,    Variable::IntValue,   Variable::LongValue,
                                      Variable::ObjectValue, Variable::ObjectValue};
    for (size_t i = 0; i < std::size(descs); ++i) {
        Variable* cell = runner->fieldNamed(std::string("f") + descs[i]);
        ASSERT_NE(cell, nullptr) << descs[i];
        EXPECT_EQ(cell->valueType, expected[i]) << descs[i];
    }
    EXPECT_EQ(runner->fieldNamed("notMine"), nullptr) << "only the class's own fields get cells at load";
}

TEST_F(Loader, AFailingInitialiserIsReportedAndLeavesTheCallersStack) {
    std::string broken = freshName("Broken");
    PageBuilder pb(broken);
    // <clinit> pushes two values and pops three: past its own part of the stack, into the 40 below.
    std::vector<uint8_t> code{OP_iconst_1, OP_iconst_2};
    code.insert(code.end(), 3, OP_pop);
    code.push_back(OP_return);
    pb.method("<clinit>", "()V", code);
    pb.writeTo(root_);
    PageBuilder page(freshName());
    // f reads a static field of the broken class, and that read triggers loading it and running
    // its <clinit>.
    uint16_t read = page.fieldRef(broken, "value", "I");
    page.method("f", "()I", op::code({{OP_bipush, 40}, u16op(OP_getstatic, read), {OP_iadd, OP_ireturn}}));
    // f returns 40, so the 40 pushed before getstatic survives the failed initialiser and the
    // field reads as 0.
    EXPECT_EQ(call(load(page), "f", "()I").asInt(), 40);
    EXPECT_TRUE(console_.contains("载入页面文件出错：operand stack underflow"));
}

TEST_F(Loader, ClinitRunsOnceAlsoWhenItRequestsItsOwnClassOrACycle) {
    // A.<clinit>: A.runs += 1; B.touch()   B.<clinit>: reads A.runs into B.seen
    std::string a = freshName("A"), b = freshName("B");
    PageBuilder pa(a), pb(b);
    uint16_t runs = pa.fieldRef(a, "runs", "I");
    uint16_t touch = pa.methodRef(b, "touch", "()V");
    pa.method("<clinit>", "()V",
              op::code({u16op(OP_getstatic, runs),
                        {OP_iconst_1, OP_iadd},
                        u16op(OP_putstatic, runs),
                        u16op(OP_invokestatic, touch),
                        {OP_return}}));
    uint16_t seen = pb.fieldRef(b, "seen", "I");
    uint16_t runsFromB = pb.fieldRef(a, "runs", "I");
    pb.method("<clinit>", "()V",
              op::code({u16op(OP_getstatic, runsFromB), u16op(OP_putstatic, seen), {OP_return}}));
    pb.method("touch", "()V", {OP_return});
    pb.writeTo(root_);
    // Loading A runs A's <clinit>, which calls B.touch. That loads B and runs B's <clinit>, which
    // reads A.runs, and this inner request for A does not start A's initialiser again.
    PageRunner* runnerA = load(pa);
    // runs is 1, so A's initialiser ran only once even though B touched A while A was still
    // initialising.
    EXPECT_EQ(runnerA->fieldNamed("runs")->intValue, 1);
    PageRunner* runnerB = PageRunner::getPageRunner(b);
    EXPECT_EQ(runnerB->fieldNamed("seen")->intValue, 1) << "B's initialiser saw A's cell after A's store";
    // Together the two initialisers leave the operand stack empty.
    EXPECT_EQ(stack().top(), 0);
}

}  // namespace
}  // namespace vmtest
