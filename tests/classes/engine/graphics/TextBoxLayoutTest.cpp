#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "classes/engine/graphics/TextBoxLayout.h"
#include "platform/foundation/Utf16.h"

namespace {

// A font 10 pixels high whose full-width character is 10 wide, ASCII units 6 wide, "W" 30
// wide and line breaks 0 wide.
TextBoxMetrics metrics(int wide = 10) {
    TextBoxMetrics m;
    m.fontHeight = 10;
    m.wideCharWidth = wide;
    m.stringWidth = [](std::u16string_view s) {
        int w = 0;
        for (char16_t c : s)
            w += c == u'\n' ? 0 : c == u'W' ? 30 : 6;
        return w;
    };
    return m;
}

using DrawnRun = std::tuple<std::string, int, int>;

struct Layout {
    std::vector<DrawnRun> runs;
    TextBoxEnd end;
};

Layout lay(const char* text, TextBox box, const TextBoxMetrics& m = metrics()) {
    Layout out;
    out.end = layoutTextBox(platform::utf16FromUtf8Lossy(text), box, m,
                            [&](std::u16string_view run, int32_t x, int32_t y) {
                                out.runs.emplace_back(platform::utf8FromUtf16(run), x, y);
                            });
    return out;
}

TextBox box(int64_t startX, int64_t startY, int64_t x, int64_t y, int64_t w, int64_t h, int64_t space) {
    return TextBox{startX, startY, x, y, w, h, space};
}

TEST(TextBoxLayout, BreakMarkerStartsTheNextLineAtTheMargin) {
    Layout l = lay("ab<br/>cd", box(5, 7, 0, 0, 200, 100, 2));
    EXPECT_EQ(l.runs, (std::vector<DrawnRun>{{"ab", 5, 7}, {"cd", 2, 19}}));
    EXPECT_EQ(l.end.x, 2 + 12);
    EXPECT_EQ(l.end.lineBottom, 7 + 2 * 10 + 2);
}

TEST(TextBoxLayout, RunsCutByTheWideMeasureThenFinishedUnitByUnit) {
    Layout l = lay("abcdefgh", box(0, 0, 0, 0, 40, 100, 2));
    EXPECT_EQ(l.runs, (std::vector<DrawnRun>{{"abcd", 0, 0}, {"e", 24, 0}, {"f", 30, 0}, {"gh", 2, 12}}));
    EXPECT_EQ(l.end.x, 14);
    EXPECT_EQ(l.end.lineBottom, 22);
}

TEST(TextBoxLayout, BreakQuirksKept) {
    // A break at the start of a run moves to the margin without a new line.
    Layout lead = lay("<br/>ab", box(30, 0, 0, 0, 200, 100, 2));
    EXPECT_EQ(lead.runs, (std::vector<DrawnRun>{{"ab", 2, 0}}));
    EXPECT_EQ(lead.end.lineBottom, 10);
    // A trailing break does end the line: the last line is the empty one below.
    Layout trail = lay("ab<br/>", box(0, 0, 0, 0, 200, 100, 2));
    EXPECT_EQ(trail.runs, (std::vector<DrawnRun>{{"ab", 0, 0}}));
    EXPECT_EQ(trail.end.x, 2);
    EXPECT_EQ(trail.end.lineBottom, 22);
    Layout none = lay("", box(3, 4, 0, 0, 200, 100, 2));
    EXPECT_TRUE(none.runs.empty());
    EXPECT_EQ(none.end.x, 3);
    EXPECT_EQ(none.end.lineBottom, 14);
}

TEST(TextBoxLayout, LinesOutsideTheBoxAreLaidOutButNotDrawn) {
    Layout l = lay("aa<br/>bb<br/>cc<br/>dd", box(0, 0, 0, 0, 200, 15, 2));
    EXPECT_EQ(l.runs, (std::vector<DrawnRun>{{"aa", 0, 0}, {"bb", 2, 12}}));
    EXPECT_EQ(l.end.lineBottom, 36 + 10);
    // Lines above the box are not drawn either.
    Layout above = lay("aa<br/>bb", box(0, -12, 0, 5, 200, 100, 2));
    EXPECT_EQ(above.runs, (std::vector<DrawnRun>{{"bb", 2, 0}}));
}

TEST(TextBoxLayout, BoxTooNarrowForOneCharacterPutsEachAloneOnItsLine) {
    for (int wide : {10, 0, -3}) {
        SCOPED_TRACE("full-width measure " + std::to_string(wide));
        Layout l = lay("abc", box(0, 0, 0, 0, 5, 100, 2), metrics(wide));
        if (wide == 10) {
            EXPECT_EQ(l.runs, (std::vector<DrawnRun>{{"a", 0, 0}, {"b", 2, 12}, {"c", 2, 24}}));
            EXPECT_EQ(l.end.x, 8);
            EXPECT_EQ(l.end.lineBottom, 34);
        } else {
            // A zero or negative measure counts as 1: runs of up to 5 units, still finished.
            std::string drawn;
            for (const DrawnRun& r : l.runs)
                drawn += std::get<0>(r);
            EXPECT_EQ(drawn, "abc");
        }
    }
    // Wider than the whole box, with a margin beyond the right edge: still ends.
    Layout wide = lay("WWWW", box(0, 0, 0, 0, 20, 1000, 40));
    EXPECT_EQ(wide.runs, (std::vector<DrawnRun>{{"WW", 0, 0}, {"W", 40, 50}, {"W", 40, 100}}));
}

TEST(TextBoxLayout, HugeCoordinatesDoNotOverflow) {
    Layout l =
        lay("abc", box(0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_FALSE(l.runs.empty());
}

}  // namespace
