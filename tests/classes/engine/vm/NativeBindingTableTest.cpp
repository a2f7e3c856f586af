/*
 * Checks the static table of native method rows, and the bind function that turns a class name,
 * method name and descriptor into a numeric code. The first test checks every row on its own:
 * class code ranges, descriptor syntax, uniqueness and the ext-interface flag. The next three
 * tests call bind with the table's own rows, with a null interface and with a list of hand-made
 * cases, and capture the console to compare the exact lines it prints. The last test checks which
 * classes are passed on to a registered ExtMethodInterface. Local helpers rebuild the expected
 * messages and parse descriptors independently, so a row is never judged by the code under test.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "classes/engine/vm/ExtMethods.h"
#include "classes/engine/vm/NativeBindingTable.h"
#include "platform/foundation/Console.h"

namespace {

// The only console line expected when a row routed through the ext interface is bound with a null
// interface pointer.
const std::string kNoInterface = "获取外部解析接口为空！！！！！！！！！";

// Joins class, name and descriptor with dots after a fixed prefix; for example, java/lang/String,
// charAt and (I)C give the prefix followed by java/lang/String.charAt.(I)C.
std::string bindingError(std::string_view c, std::string_view n, std::string_view d) {
    return "error:->设置方法索引编号错误 " + std::string(c) + "." + std::string(n) + "." + std::string(d);
}

// The message used for ext-side classes, which carries class and name but no descriptor.
std::string unresolved(std::string_view c, std::string_view n) {
    return "无法解析的方法 " + std::string(c) + "." + std::string(n);
}

// A row may carry one of two marker descriptors instead of a real one; such rows skip the syntax
// check but must not be API rows (code 101 and up).
bool isMarker(std::string_view descriptor) {
    return descriptor == NativeBindingTable::kAnyDescriptor ||
           descriptor == NativeBindingTable::kAnyOtherDescriptorReported;
}

// A field type at pos; advances pos past it.
bool parseFieldType(std::string_view d, size_t& pos) {
    // Array dimensions are prefixes, so any number of '[' is skipped first; a trailing '[' with
    // nothing after it fails the next check.
    while (pos < d.size() && d[pos] == '[')
        ++pos;
    if (pos >= d.size()) return false;
    char c = d[pos++];
    // An object type needs a non-empty name ended by ';', so both "L;" and an unterminated "Ljava"
    // are rejected.
    if (c == 'L') {
        size_t end = d.find(';', pos);
        if (end == std::string_view::npos || end == pos) return false;
        pos = end + 1;
        return true;
    }
    // Only the eight primitive letters are left as valid here; 'V' is not a field type and is
    // accepted only as a return type in isMethodDescriptor.
    return std::string_view("BCDFIJSZ").find(c) != std::string_view::npos;
}

bool isMethodDescriptor(std::string_view d) {
    // Parameters are parsed one field type at a time until ')', and a missing ')' runs pos to the
    // end and fails below. For example, (I[J)V parses I, then [J, then accepts the final V.
    if (d.empty() || d[0] != '(') return false;
    size_t pos = 1;
    while (pos < d.size() && d[pos] != ')') {
        if (!parseFieldType(d, pos)) return false;
    }
    if (pos >= d.size()) return false;
    ++pos;
    // A void return must be the last character, so ()VV is rejected.
    if (pos < d.size() && d[pos] == 'V') return pos + 1 == d.size();
    return parseFieldType(d, pos) && pos == d.size();
}

// rfind gives npos when there is no '/', and npos + 1 wraps to 0, so a name without a package
// comes back whole.
std::string_view simpleName(std::string_view className) {
    return className.substr(className.rfind('/') + 1);
}

TEST(NativeMethodTable, RowsAreWellFormedAndCodesStayInTheirClassRanges) {
    // Each simple class name owns a closed range of codes. A row whose simple name is not listed
    // fails the ASSERT and ends the test, since there is no range to check it against.
    const std::map<std::string_view, std::pair<int, int>> ranges = {
        {"String", {1, 34}},          {"StringBuilder", {51, 55}}, {"BaseExt", {101, 150}},
        {"BaseInput", {151, 200}},    {"BaseIO", {201, 250}},      {"BasePaint", {251, 300}},
        {"BaseMath", {301, 350}},     {"BaseRes", {351, 450}},     {"BaseUtil", {461, 550}},
        {"AppstoreAPI", {901, 1000}}, {"ExtAPI", {1001, 1100}},    {"KXQRIOSAPI", {1101, 1120}},
    };
    // Each class, name and descriptor triple must be unique; the same name with another descriptor
    // is allowed, so overloads can be listed.
    std::set<std::tuple<std::string_view, std::string_view, std::string_view>> keys;
    // Holds only codes 101 and up, keyed by code, so that two API rows sharing one code are
    // caught.
    std::map<int, std::string_view> apiCodes;
    for (const NativeMethodRow& row : NativeBindingTable::rows()) {
        SCOPED_TRACE(std::to_string(row.code) + " " + std::string(row.className) + "." +
                     std::string(row.name));
        auto range = ranges.find(simpleName(row.className));
        ASSERT_NE(range, ranges.end());
        EXPECT_GE(row.code, range->second.first);
        EXPECT_LE(row.code, range->second.second);
        EXPECT_TRUE(isMarker(row.descriptor) || isMethodDescriptor(row.descriptor)) << row.descriptor;
        EXPECT_TRUE(keys.emplace(row.className, row.name, row.descriptor).second) << "row listed twice";
        // With the ranges above, the rows routed through the ext interface are exactly the ExtAPI
        // and KXQRIOSAPI rows.
        EXPECT_EQ(row.viaExtInterface, row.code >= 1001);
        if (row.code >= 101) {
            // Every API method has a code of its own; only String and builder rows share one.
            EXPECT_TRUE(apiCodes.emplace(row.code, row.name).second) << "code used twice";
            EXPECT_TRUE(row.className.starts_with("scriptAPI/"));
            EXPECT_FALSE(isMarker(row.descriptor));
        }
    }
    // Pins the number of distinct API codes, so adding or removing an API row means updating this
    // count; 1109 must stay unused inside the KXQRIOSAPI range.
    EXPECT_EQ(apiCodes.size(), 240u);
    EXPECT_EQ(apiCodes.count(1109), 0u);
}

// Binding a row exactly as the table gives it (which is what a page compiled against the
// stubs does) yields its code and says nothing.
TEST(NativeBindingTable, EveryRowBindsToItsCodeWithoutAMessage) {
    // A real ExtMethods is passed so that rows needing the interface can bind.
    ExtMethods ext;
    platform::ConsoleCapture capture;
    for (const NativeMethodRow& row : NativeBindingTable::rows()) {
        // Rows with the reported marker are left out, because this test asserts that nothing is
        // printed.
        if (row.descriptor == NativeBindingTable::kAnyOtherDescriptorReported) continue;
        std::string descriptor(row.descriptor);
        // A row that accepts any descriptor is bound with an arbitrary concrete one; the equals
        // case below shows that such a row ignores the descriptor it is given.
        if (descriptor == NativeBindingTable::kAnyDescriptor) descriptor = "(Ljava/lang/Object;)Z";
        SCOPED_TRACE(std::string(row.className) + "." + std::string(row.name) + descriptor);
        EXPECT_EQ(NativeBindingTable::bind(row.className, row.name, descriptor, &ext), row.code);
        // Builder rows must also bind under java/lang/StringBuffer, with the same code.
        if (row.className == "java/lang/StringBuilder") {
            EXPECT_EQ(NativeBindingTable::bind("java/lang/StringBuffer", row.name, descriptor, &ext),
                      row.code);
        }
    }
    // The streamed front() is only evaluated when the expectation fails, which is exactly when the
    // list is non-empty.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
}

TEST(NativeBindingTable, ExtRowsNeedTheExtInterface) {
    for (const NativeMethodRow& row : NativeBindingTable::rows()) {
        if (!row.viaExtInterface) continue;
        // A fresh capture for each row, so each ext row must print exactly one line of its own.
        platform::ConsoleCapture capture;
        // With a null interface an ext row yields 0 instead of its table code.
        EXPECT_EQ(NativeBindingTable::bind(row.className, row.name, row.descriptor, nullptr), 0);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{kNoInterface});
    }
}

// One bind call with its expected code and console output. Code 0 covers unbound classes and
// script classes, while 100 covers String and builder names that have no implemented row.
struct BindCase {
    const char* what;
    std::string_view className;
    std::string_view name;
    std::string_view descriptor;
    int32_t code;
    std::string message;  // the one console line, or empty for none
};

TEST(NativeBindingTable, RulesPickTheRowsAndReportWhatDoesNotBind) {
    const std::string kString = "java/lang/String";
    const std::string kBuilder = "java/lang/StringBuilder";
    const std::string kBuffer = "java/lang/StringBuffer";
    const std::string kKx = "scriptAPI/extAPI/KXQRIOSAPI";
    const std::string kStore = "scriptAPI/extAPI/AppstoreAPI";
    // The cases show four matching rules. String and builder names bind by name and descriptor,
    // with 100 as the fallback. API classes match on the scriptAPI/ prefix plus a class-name
    // suffix. AppstoreAPI needs the exact name. Classes under the scriptPages prefix bind to 0 and
    // print nothing.
    const BindCase cases[] = {
        {"equals, any descriptor", kString, "equals", "(Ljava/lang/Object;)Z", 28, ""},
        {"endsWith, any descriptor", kString, "endsWith", "(Ljava/lang/CharSequence;)Z", 29, ""},
        {"valueOf of an int", kString, "valueOf", "(I)Ljava/lang/String;", 2, ""},
        {"valueOf of an object is silent", kString, "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;", 5,
         ""},
        {"valueOf of a char binds but is reported", kString, "valueOf", "(C)Ljava/lang/String;", 5,
         bindingError(kString, "valueOf", "(C)Ljava/lang/String;")},
        {"valueOf of a char array", kString, "valueOf", "([C)Ljava/lang/String;", 5,
         bindingError(kString, "valueOf", "([C)Ljava/lang/String;")},
        {"String method not implemented", kString, "charAt", "(I)C", 100,
         bindingError(kString, "charAt", "(I)C")},
        {"static String method not implemented", kString, "format",
         "(Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/String;", 100,
         bindingError(kString, "format", "(Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/String;")},
        {"indexOf of a char is not a row", kString, "indexOf", "(I)I", 100,
         bindingError(kString, "indexOf", "(I)I")},
        {"builder constructor, any descriptor", kBuffer, "<init>", "(I)V", 51, ""},
        {"append with the other class's return type", kBuilder, "append",
         "(Ljava/lang/String;)Ljava/lang/StringBuffer;", 52, ""},
        {"buffer toString", kBuffer, "toString", "()Ljava/lang/String;", 53, ""},
        {"append of a char", kBuilder, "append", "(C)Ljava/lang/StringBuilder;", 100,
         bindingError(kBuilder, "append", "(C)Ljava/lang/StringBuilder;")},
        {"append of a boolean", kBuffer, "append", "(Z)Ljava/lang/StringBuffer;", 100,
         bindingError(kBuffer, "append", "(Z)Ljava/lang/StringBuffer;")},
        {"builder length", kBuilder, "length", "()I", 100, bindingError(kBuilder, "length", "()I")},
        {"builder-like class is not a builder", "java/lang/StringBuilderX", "toString",
         "()Ljava/lang/String;", 0,
         bindingError("java/lang/StringBuilderX", "toString", "()Ljava/lang/String;")},
        {"names are case-sensitive", "java/lang/string", "length", "()I", 0,
         bindingError("java/lang/string", "length", "()I")},
        {"descriptor not in the class's rows", "scriptAPI/baseAPI/BaseIO", "openDis", "(Ljava/lang/String;)V",
         0, bindingError("scriptAPI/baseAPI/BaseIO", "openDis", "(Ljava/lang/String;)V")},
        {"any class ending with the suffix", "scriptAPI/baseAPI/game/MyBaseIO", "readInt",
         "(Ljava/lang/String;)I", 206, ""},
        {"the prefix is a plain text test", "scriptAPI/baseAPIBaseUtil", "println", "(Ljava/lang/String;)V",
         465, ""},
        {"misspelt names are the real ones", "scriptAPI/baseAPI/BaseMath", "getRandam", "(I)I", 305, ""},
        {"the usual spelling does not bind", "scriptAPI/baseAPI/BaseMath", "getRandom", "(I)I", 0,
         bindingError("scriptAPI/baseAPI/BaseMath", "getRandom", "(I)I")},
        {"a row of another API class", "scriptAPI/baseAPI/BaseUtil", "getRandam", "(I)I", 0,
         bindingError("scriptAPI/baseAPI/BaseUtil", "getRandam", "(I)I")},
        {"overloads are told apart by descriptor", "scriptAPI/baseAPI/BaseUtil", "inField", "(IIIIII)Z", 483,
         ""},
        {"no API suffix", "scriptAPI/baseAPI/BaseFoo", "getScreenW", "()I", 0,
         bindingError("scriptAPI/baseAPI/BaseFoo", "getScreenW", "()I")},
        {"prefix is case-sensitive", "scriptapi/baseAPI/BaseUtil", "getScreenW", "()I", 0,
         bindingError("scriptapi/baseAPI/BaseUtil", "getScreenW", "()I")},
        {"AppstoreAPI row", kStore, "checkVerifyTranstations", "()V", 909, ""},
        {"AppstoreAPI without a row", kStore, "checkVerifyTransactions", "()V", 0,
         unresolved(kStore, "checkVerifyTransactions")},
        {"AppstoreAPI is an exact name", "scriptAPI/extAPI/AppstoreAPI2", "toAssess", "()V", 0,
         unresolved("scriptAPI/extAPI/AppstoreAPI2", "toAssess")},
        {"KXQRIOSAPI row", kKx, "getUin", "()Ljava/lang/String;", 1104, ""},
        {"KXQRIOSAPI script name of the password", kKx, "getPassWord", "()Ljava/lang/String;", 1111, ""},
        {"KXQRIOSAPI name with another descriptor", kKx, "getUin", "()I", 0, unresolved(kKx, "getUin")},
        {"ExtAPI by suffix", "scriptAPI/extAPI/ui/GameExtAPI", "split",
         "(Ljava/lang/String;Ljava/lang/String;Z)"
         "[Ljava/lang/String;",
         1003, ""},
        {"ExtAPI method on the other ext class", kKx, "split", "(Ljava/lang/String;II)[Ljava/lang/String;", 0,
         unresolved(kKx, "split")},
        {"ext class without a known suffix", "scriptAPI/extAPI/Other", "loginKX", "()V", 0,
         unresolved("scriptAPI/extAPI/Other", "loginKX")},
        {"script class", "scriptPages/PageMain", "init", "()V", 0, ""},
        {"anything under the script prefix", "scriptPagesLevel/Boss", "run", "()V", 0, ""},
        {"Object constructor", "java/lang/Object", "<init>", "()V", 0,
         bindingError("java/lang/Object", "<init>", "()V")},
        {"Math is not native", "java/lang/Math", "abs", "(I)I", 0,
         bindingError("java/lang/Math", "abs", "(I)I")},
        {"empty names", "", "", "", 0, bindingError("", "", "")},
    };
    // One ExtMethods serves all cases, while each case gets its own capture so that output cannot
    // leak from one case to the next.
    ExtMethods ext;
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ConsoleCapture capture;
        EXPECT_EQ(NativeBindingTable::bind(c.className, c.name, c.descriptor, &ext), c.code);
        std::vector<std::string> expected;
        // An empty message means no line at all, so the expected vector stays empty instead of
        // holding one empty string.
        if (!c.message.empty()) expected.push_back(c.message);
        EXPECT_EQ(capture.lines(), expected);
    }
}

// Records each query as class|name|descriptor and always answers with a fixed code, so the test
// can see which binds reach the interface.
class RecordingExt : public ExtMethodInterface {
  public:
    int32_t getMethodType(std::string_view c, std::string_view n, std::string_view d) override {
        asked.emplace_back(std::string(c) + "|" + std::string(n) + "|" + std::string(d));
        return answer;
    }
    int32_t answer = 0;
    std::vector<std::string> asked;
};

TEST(NativeBindingTable, ExtClassesAreLeftToTheRegisteredInterface) {
    RecordingExt ext;
    ext.answer = 1042;
    platform::ConsoleCapture capture;
    // An ext class with no built-in suffix is resolved by the interface, and its answer is
    // returned unchanged.
    EXPECT_EQ(NativeBindingTable::bind("scriptAPI/extAPI/Custom", "go", "(J)V", &ext), 1042);
    // AppstoreAPI is the engine's own, and other classes never reach the interface.
    EXPECT_EQ(NativeBindingTable::bind("scriptAPI/extAPI/AppstoreAPI", "toAssess", "()V", &ext), 910);
    EXPECT_EQ(NativeBindingTable::bind("scriptAPI/baseAPI/BaseUtil", "exit", "()V", &ext), 475);
    // Only the Custom query reached the interface; the AppstoreAPI and BaseUtil binds were
    // answered from the table.
    EXPECT_EQ(ext.asked, std::vector<std::string>{"scriptAPI/extAPI/Custom|go|(J)V"});
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
