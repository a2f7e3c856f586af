/*
 * Tests the UTF-8 and UTF-16 conversions on tables of inputs and expected results. Strict decoding
 * yields no value for any malformed input, and isUtf8 must agree with it. Encoding and lossy
 * decoding put U+FFFD in place of what cannot be converted; code point reading, prefix fitting and
 * modified UTF-8 are checked alongside.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Utf16.h"

namespace {

using platform::utf16FromUtf8;

TEST(Utf16, StrictDecodingRefusesMalformedUtf8) {
    struct Case {
        const char* name;
        std::string input;
        std::optional<std::u16string> expected;
    };
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two-byte", "\xC3\xA9", u"é"},
        {"three-byte", "\xE4\xB8\xAD", u"中"},
        {"four-byte makes a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"overlong", "\xC0\xAF", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"truncated", "\xE4\xB8", std::nullopt},
        {"stray continuation", "\x80", std::nullopt},
        {"GBK text", "\xC7\xFE\xB5\xC0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16FromUtf8(c.input), c.expected);
        // isUtf8 must accept exactly the inputs that strict decoding turns into a value, so the
        // two never disagree on a row.
        EXPECT_EQ(platform::isUtf8(c.input), c.expected.has_value());
    }
}

TEST(Utf16, EncodesAndMeasures) {
    EXPECT_EQ(platform::utf8FromUtf16(u"a中\U0001F600"), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // 8 bytes: 1 for a, 3 for 中 and 4 for the character outside the BMP, the length of the encoded
    // string above.
    EXPECT_EQ(platform::utf8Length(u"a中\U0001F600"), 8u);
    // A lone surrogate becomes U+FFFD rather than invalid UTF-8.
    EXPECT_EQ(platform::utf8FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::utf16FromUtf8Lossy("a\xFF" "b"), u"a\uFFFDb");
}

TEST(Utf16, CodePointJoinsPairsAndKeepsLoneSurrogates) {
    struct Case {
        const char* name;
        std::u16string text;
        size_t at;
        char32_t codePoint;
        size_t units;
    };
    const Case cases[] = {
        {"plain unit", u"a\u4E2D", 1, 0x4E2D, 1},
        {"pair", u"x\U0001F600", 1, 0x1F600, 2},
        {"highest pair", u"\U0010FFFF", 0, 0x10FFFF, 2},
        {"low half alone", u"\U0001F600", 1, 0xDE00, 1},
        {"high half at the end", std::u16string(1, char16_t(0xD83D)), 0, 0xD83D, 1},
        {"high half before a plain unit", std::u16string{char16_t(0xD83D), u'a'}, 0, 0xD83D, 1},
        {"two high halves", std::u16string{char16_t(0xD83D), char16_t(0xD83D)}, 0, 0xD83D, 1},
        {"low half before a high half", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, 0, 0xDE00, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t units = 0;
        // units reports how many UTF-16 units the code point took, so a caller steps by it; a
        // surrogate without its partner after it comes back as itself with 1 unit.
        EXPECT_EQ(platform::codePointAt(c.text, c.at, units), c.codePoint);
        EXPECT_EQ(units, c.units);
    }
}

TEST(Utf16, PrefixNeverSplitsACharacter) {
    // The result counts UTF-16 units, not bytes: each 中 needs 3 UTF-8 bytes, so 5 bytes hold one
    // but not two; the pair below needs 4, so 3 bytes fit nothing.
    EXPECT_EQ(platform::utf16PrefixFittingUtf8(u"中中", 5), 1u);
    EXPECT_EQ(platform::utf16PrefixFittingUtf8(u"\U0001F600", 3), 0u);
    EXPECT_EQ(platform::utf16PrefixFittingUtf8(u"ab", 10), 2u);
}

TEST(Utf16, ModifiedUtf8OfClassFiles) {
    // The two-byte NUL that strict decoding refuses as overlong decodes here to a zero unit; the
    // expected string is given length 3 to keep it.
    EXPECT_EQ(platform::utf16FromModifiedUtf8(std::string("a\xC0\x80" "b")), std::u16string(u"a\0b", 3));
    // A supplementary character stored as two encoded surrogates.
    EXPECT_EQ(platform::utf16FromModifiedUtf8("\xED\xA0\xBD\xED\xB8\x80"), u"\U0001F600");
    EXPECT_EQ(platform::utf16FromModifiedUtf8("\xE4\xB8"), std::nullopt);
}

}  // namespace
