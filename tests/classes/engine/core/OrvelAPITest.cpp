/*
 * Checks the engine's string helpers on UTF-16 text, its clock and its bundle path lookup. The
 * string tests are tables of inputs and expected outputs. They cover Split keeping empty parts,
 * Replace working left to right, SubString throwing std::out_of_range outside the string, and
 * searches reporting -1 for an empty pattern. The time test compares getCurTime with the system
 * clock and then with a virtual clock installed through ClockOverride. The bundle fixture builds a
 * temporary tree with a file beside the bundle root and checks that no lookup reaches it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "classes/engine/core/OrvelAPI.h"
#include "platform/foundation/VirtualClock.h"

namespace {

namespace fs = std::filesystem;

// An empty separator leaves the string whole, and an empty string still yields one empty part.
TEST(OrvelAPIStrings, SplitKeepsEmptyParts) {
    struct Case {
        std::u16string string, separator;
        std::vector<std::u16string> parts;
    };
    const Case cases[] = {
        {u",a,,b", u",", {u"", u"a", u"", u"b"}},
        {u"a,", u",", {u"a", u""}},
        {u"a", u",", {u"a"}},
        {u"", u",", {u""}},
        {u"a::b::", u"::", {u"a", u"b", u""}},
        {u"abc", u"", {u"abc"}},
        {u"你,好", u",", {u"你", u"好"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelAPI::Split(c.string, c.separator), c.parts);
    }
}

// Matches are taken left to right without overlapping, and the output is not searched again. So
// "aaa" with "aa" gives "b" plus the leftover "a", and replacing "x" with "yxy" does not repeat.
TEST(OrvelAPIStrings, ReplaceEveryOccurrenceLeftToRight) {
    struct Case {
        std::u16string string, old, replacement, result;
    };
    const Case cases[] = {
        {u"a.b.c", u".", u"", u"abc"}, {u"aaa", u"aa", u"b", u"ba"}, {u"aaaa", u"aa", u"a", u"aa"},
        {u"abc", u"", u"x", u"abc"},   {u"abc", u"d", u"x", u"abc"}, {u"x", u"x", u"yxy", u"yxy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelAPI::Replace(c.string, c.old, c.replacement), c.result);
    }
}

TEST(OrvelAPIStrings, SubStringCutsInsideTheStringAndThrowsOutside) {
    EXPECT_EQ(OrvelAPI::SubString(u"abc", 1, 2), u"bc");
    EXPECT_EQ(OrvelAPI::SubString(u"abc", 3, 0), u"");
    EXPECT_EQ(OrvelAPI::SubString(u"abc", 0, 3), u"abc");
    EXPECT_EQ(OrvelAPI::SubString(u"abc", 1), u"bc");
    EXPECT_EQ(OrvelAPI::SubString(u"abc", 3), u"");
    // Indexes count UTF-16 units: the emoji is two.
    EXPECT_EQ(OrvelAPI::SubString(u"😀x", 2, 1), u"x");

    struct Range {
        int32_t start, length;
    };
    // Every range reaches outside the three units. In Range{1, INT32_MAX}, start plus length would
    // overflow 32 bits, and it must still throw.
    for (Range r :
         {Range{-1, 1}, Range{2, 2}, Range{4, 0}, Range{1, -1}, Range{1, INT32_MAX}, Range{INT32_MAX, 1}}) {
        EXPECT_THROW(OrvelAPI::SubString(u"abc", r.start, r.length), std::out_of_range)
            << r.start << ", " << r.length;
    }
    // Without a length, start may equal the size, 3, but may not go below 0 or past it.
    for (int32_t start : {-1, 4, INT32_MIN}) {
        EXPECT_THROW(OrvelAPI::SubString(u"abc", start), std::out_of_range) << start;
    }
}

TEST(OrvelAPIStrings, SearchCountsUtf16UnitsAndNeverFindsTheEmptyString) {
    struct Case {
        std::u16string string, search;
        int32_t first, last;
    };
    // In "😀你x" the emoji takes two units and the Chinese character one, so x is at 3. Overlapping
    // matches count, so "aa" in "aaa" is last found at 1.
    const Case cases[] = {
        {u"abc", u"c", 2, 2},  {u"abcabc", u"bc", 1, 4}, {u"aaa", u"aa", 0, 1}, {u"abc", u"d", -1, -1},
        {u"abc", u"", -1, -1}, {u"", u"", -1, -1},       {u"😀你x", u"x", 3, 3}, {u"ab", u"abc", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelAPI::indexOf(c.string, c.search), c.first);
        EXPECT_EQ(OrvelAPI::lastIndexOf(c.string, c.search), c.last);
    }
}

TEST(OrvelAPIStrings, SearchFromAStartIndex) {
    struct Case {
        std::u16string string, search;
        int32_t from, index;
    };
    // A negative start, even INT32_MIN, searches from 0. A start of 2 skips the match at 1 and
    // finds the one at 4.
    const Case cases[] = {
        {u"abc", u"c", -4, 2},
        {u"abc", u"a", INT32_MIN, 0},
        {u"abcabc", u"bc", 2, 4},
        {u"abcabc", u"bc", 1, 1},
        {u"abc", u"c", 3, -1},
        {u"abc", u"", 0, -1},
        // A start past the end finds nothing rather than failing.
        {u"abc", u"c", 4, -1},
        {u"abc", u"c", INT32_MAX, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelAPI::indexOf(c.string, c.search, c.from), c.index) << c.from;
    }
}

TEST(OrvelAPIStrings, EmptyAffixesNeverMatch) {
    struct Case {
        std::u16string string, affix;
        bool starts, ends;
    };
    // An empty affix gives false for both checks, even against an empty string.
    const Case cases[] = {
        {u"abc", u"a", true, false}, {u"abc", u"c", false, true}, {u"abc", u"abc", true, true},
        {u"abc", u"", false, false}, {u"", u"", false, false},    {u"ab", u"abc", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelAPI::isStartWith(c.string, c.affix), c.starts);
        EXPECT_EQ(OrvelAPI::isEndWith(c.string, c.affix), c.ends);
    }
}

TEST(OrvelAPITime, CurTimeIsTheClocksMillisecondsSince1970) {
    using namespace std::chrono;
    // The real reading is bracketed by two system_clock readings. The virtual clock starts at 1000
    // ms, and advancing it 60 seconds gives 61000.
    int64_t before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    int64_t now = OrvelAPI::getCurTime();
    int64_t after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);

    platform::VirtualClock clock(1'000);
    platform::ClockOverride useVirtual(clock);
    EXPECT_EQ(OrvelAPI::getCurTime(), 1'000);
    clock.advance(platform::fromSeconds(60));
    EXPECT_EQ(OrvelAPI::getCurTime(), 61'000);
}

class OrvelAPIBundle : public testing::Test {
  protected:
    void SetUp() override {
        // The previous root is saved so TearDown can restore it for other tests. secret.txt is
        // written beside the bundle directory, not inside it.
        previousRoot_ = OrvelAPI::bundleRoot();
        outer_ = fs::temp_directory_path() / ("orvel-bundle-" + std::to_string(::getpid()));
        fs::create_directories(outer_ / "bundle" / "scriptPages");
        std::ofstream(outer_ / "bundle" / "scriptPages" / "PageMain.sc") << "page";
        std::ofstream(outer_ / "bundle" / "top.txt") << "top";
        std::ofstream(outer_ / "secret.txt") << "outside the bundle";
        OrvelAPI::setBundleRoot(outer_ / "bundle");
    }
    void TearDown() override {
        OrvelAPI::setBundleRoot(previousRoot_);
        fs::remove_all(outer_);
    }
    fs::path root() const { return outer_ / "bundle"; }

    fs::path outer_;
    fs::path previousRoot_;
};

TEST_F(OrvelAPIBundle, LocalPathFindsResourcesInTheBundle) {
    // A trailing slash on the directory and an empty directory both resolve. A missing file or an
    // empty name gives nullopt.
    EXPECT_EQ(OrvelAPI::getLocalPath("PageMain.sc", "scriptPages"), root() / "scriptPages" / "PageMain.sc");
    EXPECT_EQ(OrvelAPI::getLocalPath("PageMain.sc", "scriptPages/"), root() / "scriptPages" / "PageMain.sc");
    EXPECT_EQ(OrvelAPI::getLocalPath("top.txt", ""), root() / "top.txt");
    EXPECT_EQ(OrvelAPI::getLocalPath("Missing.sc", "scriptPages"), std::nullopt);
    EXPECT_EQ(OrvelAPI::getLocalPath("", "scriptPages"), std::nullopt);
}

TEST_F(OrvelAPIBundle, PathsFromOutsideInputStayInsideTheBundle) {
    // Every one of these names a file that exists, outside the bundle.
    struct Case {
        std::string fileName, directory;
    };
    const std::string secret = (outer_ / "secret.txt").string();
    // Each case reaches secret.txt through parent steps or an absolute path, placed in either
    // argument.
    const Case escapes[] = {
        {"../secret.txt", ""},
        {"secret.txt", ".."},
        {"../../secret.txt", "scriptPages"},
        {"secret.txt", "scriptPages/../.."},
        {secret, ""},
        {"secret.txt", outer_.string()},
    };
    for (const Case& c : escapes) {
        EXPECT_EQ(OrvelAPI::getLocalPath(c.fileName, c.directory), std::nullopt)
            << c.directory << " " << c.fileName;
    }
    // A "." step is accepted, but any ".." is refused even when it would land back inside. A name
    // with an embedded NUL, kept by the explicit length of 17, is also refused.
    EXPECT_EQ(OrvelAPI::bundlePath("scriptPages/./PageMain.sc"), root() / "scriptPages" / "PageMain.sc");
    EXPECT_EQ(OrvelAPI::bundlePath("a/../b"), std::nullopt);
    EXPECT_EQ(OrvelAPI::bundlePath(std::string("PageMain.sc\0/../x", 17)), std::nullopt);
}

}  // namespace
