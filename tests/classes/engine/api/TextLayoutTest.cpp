// Text layout: line wrapping measured by a table of widths (Latin, CJK, wide glyphs,
// surrogate pairs, indents, control characters), the separator split, and one wrap
// measured with the engine's real font.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "classes/engine/api/ExtAPI.h"
#include "classes/engine/api/LineWrapper.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Utf16.h"

namespace {

using Lines = std::vector<std::u16string>;

// Latin letters 6 pixels, CJK and the ideographic space 12, "@" a 40-pixel symbol, the
// pair U+20000 (𠀀) 12 as one character; a lone surrogate would be 0 as the font gives it.
class TableMeasurer final : public TextMeasurer {
  public:
    // The tests are checked in order: "@" is 40, the surrogate pair is 12, a lone surrogate unit
    // is 0, and any other single unit at or above 0x2E80 is 12. That range covers CJK and the
    // ideographic space U+3000; everything else is 6. calls counts every measure.
    int32_t charWidth(std::u16string_view c) override {
        ++calls;
        if (c == u"@") return 40;
        if (c == u"𠀀") return 12;
        if (c.size() == 1 && (c[0] >= 0xD800 && c[0] <= 0xDFFF)) return 0;
        if (c.size() == 1 && c[0] >= 0x2E80) return 12;
        return 6;
    }
    int calls = 0;
};

struct WrapCase {
    const char* name;
    std::u16string text;
    int32_t width;
    int32_t startX;
    Lines expected;
};

// For example, "abcdef" at width 20 fits three letters (18 px) because a fourth would make 24. An
// indent of 10 leaves room for one letter (16 px), since a second would reach 22. A width of 5
// below the 12 px of 哈 is treated as 12. "a\t" fits a plus one ideographic space (18 px), so the
// second space wraps.
TEST(LineWrapper, WrapsByMeasuredWidth) {
    const WrapCase cases[] = {
        {"latin fills to the limit", u"abcdef", 20, 0, {u"abc", u"def"}},
        {"exact fit stays on the line", u"abcd", 24, 0, {u"abcd"}},
        {"cjk", u"你好世界", 25, 0, {u"你好", u"世界"}},
        {"mixed chinese and latin", u"ab你好cd", 30, 0, {u"ab你", u"好cd"}},
        {"width below 哈 acts as 哈", u"你好", 5, 0, {u"你", u"好"}},
        {"indent shortens the first line only", u"abcdef", 20, 10, {u"a", u"bcd", u"ef"}},
        {"indent beyond the limit gives an empty first entry", u"ab", 20, 30, {u"", u"ab"}},
        {"line feed ends a line and restarts the width", u"ab\ncdef", 20, 0, {u"ab", u"cde", u"f"}},
        {"final line feed gives an empty last entry", u"ab\n", 20, 0, {u"ab", u""}},
        {"empty text is one empty entry", u"", 20, 0, {u""}},
        {"form feed puts 下一页 before its line", u"ab\fcd", 100, 0, {u"下一页", u"abcd"}},
        {"form feed keeps the running width", u"abc\fd", 20, 0, {u"下一页", u"abc", u"d"}},
        {"backspace and carriage return are dropped", u"a\rb\bc", 100, 0, {u"abc"}},
        {"tab is two ideographic spaces", u"\tx", 100, 0, {u"　　x"}},
        {"a tab can wrap between its spaces", u"a\t", 20, 0, {u"a　", u"　"}},
        {"a glyph wider than the limit stands alone", u"a@b", 20, 0, {u"a", u"@", u"b"}},
        {"wide glyphs at line starts never stall", u"@@", 20, 0, {u"@", u"@"}},
        {"wide glyph after an indent", u"@", 20, 5, {u"", u"@"}},
        {"a surrogate pair is one character", u"x𠀀y", 20, 0, {u"x𠀀", u"y"}},
        {"a surrogate pair is never split", u"abc𠀀", 20, 0, {u"abc", u"𠀀"}},
        {"a lone surrogate passes as one unit",
         std::u16string(u"a") + char16_t(0xD800) + u"b",
         20,
         0,
         {std::u16string(u"a") + char16_t(0xD800) + u"b"}},
    };
    // Each case gets a fresh measurer, so its call count starts at zero.
    for (const WrapCase& c : cases) {
        TableMeasurer measurer;
        EXPECT_EQ(wrapLines(c.text, c.width, c.startX, measurer), c.expected) << c.name;
    }
}

// Ten letters give ten measures, and the eleventh measures the limit once.
TEST(LineWrapper, MeasuresEachCharacterOnceAndTheLimitOnce) {
    TableMeasurer measurer;
    wrapLines(u"abcdefghij", 20, 0, measurer);
    EXPECT_EQ(measurer.calls, 11);
}

// Besides the texts, this helper checks that the array holds strings; a null array gives
// {"<null>"}.
std::vector<std::string> entries(const Ref<NSBaseArray>& array) {
    std::vector<std::string> out;
    if (!array) return {"<null>"};
    EXPECT_EQ(array->getType(), NSBaseArray::String);
    for (int32_t i = 0; i < array->getLength(); ++i) {
        ScriptString* s = array->getStringValue(i);
        out.push_back(s ? s->utf8() : "<null>");
    }
    return out;
}

// Passes a null pointer through as a null string, so the split cases can test null arguments.
Ref<ScriptString> str(const char* utf8) {
    return utf8 ? ScriptString::fromUtf8(utf8) : nullptr;
}

TEST(ExtAPI, SeparatorSplitKeepsOrDropsEmptyParts) {
    struct Case {
        const char* text;
        const char* separator;
        bool drop;
        std::vector<std::string> expected;
    } cases[] = {
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,,b", ",", true, {"a", "b"}},
        {",a,", ",", false, {"", "a", ""}},
        {"no separator", ",", false, {"no separator"}},
        {"a::b::", "::", false, {"a", "b", ""}},
        {"甲，乙", "，", true, {"甲", "乙"}},
        {"a,b", nullptr, false, {"a,b"}},
        {"a,b", "", true, {"a,b"}},
        {"", ",", false, {""}},
        {"", ",", true, {}},
        {nullptr, ",", false, {}},
        {nullptr, nullptr, true, {}},
    };
    for (const Case& c : cases) {
        Ref<ScriptString> text = str(c.text);
        Ref<ScriptString> sep = str(c.separator);
        EXPECT_EQ(entries(ExtAPI::split(text.get(), sep.get(), c.drop)), c.expected)
            << (c.text ? c.text : "null") << " by " << (c.separator ? c.separator : "null") << " drop "
            << c.drop;
    }
    Ref<ScriptString> text = str("x,,y");
    Ref<ScriptString> comma = str(",");
    EXPECT_EQ(entries(ExtAPI::split(text.get(), comma.get())), (std::vector<std::string>{"x", "y"}));
}

class ExtAPIWithFont : public ::testing::Test {
  protected:
    // Clears the engine font set by the test, so other tests keep measuring without it.
    void TearDown() override { ExtAPI::setFont(nullptr); }
};

// The test needs real font files and stops at the ASSERT when none are found.
TEST_F(ExtAPIWithFont, WrapsMixedTextWithTheEngineFont) {
    auto font = Font::FontWithSize(18);
    ASSERT_NE(font->getPlatformFont(), nullptr) << "no font files found";
    ExtAPI::setFont(font);
    const int han = font->charWidth("哈");
    ASSERT_GT(han, 10) << "the CJK fallback face measures 哈";

    // Width 0 acts as the width of 哈: one Chinese character a line.
    Ref<ScriptString> chinese = str("哈哈哈");
    EXPECT_EQ(entries(ExtAPI::split(chinese.get(), 0, 0)), (std::vector<std::string>{"哈", "哈", "哈"}));

    // Every wrapped line of a mixed paragraph fits, and nothing is lost or added.
    const std::string paragraph = "Stage 舞台 runs scripts 脚本 on every frame, 每一帧都画出来。";
    Ref<ScriptString> text = str(paragraph.c_str());
    // Each line of a 120-pixel wrap must measure at most 120 with the same font, and the lines
    // joined must equal the paragraph. So wrapping neither drops the spaces at breaks nor adds
    // characters.
    std::vector<std::string> lines = entries(ExtAPI::split(text.get(), 120, 0));
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(font->stringWidth(platform::utf16FromUtf8Lossy(line)), 120) << line;
        joined += line;
    }
    EXPECT_EQ(joined, paragraph);

    // The width overload answers a null text with a null array, while the separator split answers
    // it with an empty one.
    EXPECT_EQ(ExtAPI::split(nullptr, 100, 0).get(), nullptr);
}

}  // namespace
