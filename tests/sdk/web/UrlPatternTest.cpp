// Page address patterns: whole matches only, patterns that do not compile, texts that are not
// UTF-8, patterns that would run away, and matching from several threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Console.h"
#include "sdk/web/KXUrlPattern.h"

namespace {

// Matching must cover the whole text: "pay" does not match a longer address, and a trailing "#x"
// breaks a match. An empty pattern matches only empty text.
TEST(UrlPatternTest, MatchesWholeAddressesOnly) {
    struct Case {
        const char* pattern;
        const char* text;
        bool valid;
        bool matches;
    } cases[] = {
        {"file://.*/pay/index\\.html", "file:///ui/main/pay/index.html", true, true},
        {"file://.*/pay/index\\.html", "file:///ui/main/pay/index.html#x", true, false},
        {".*#tabs", "https://a.example.com/#tabs", true, true},
        {"pay", "https://a.example.com/pay", true, false},
        {"", "", true, true},
        {"", "x", true, false},
        {"(", "(", false, false},
        {"[a-", "a", false, false},
        {"支付/.*", "支付/index.html", true, true},
        {".*\uFFFD.*", "a\xFF" "b", true, true},  // a malformed byte reads as U+FFFD
        {"\xFF", "\xEF\xBF\xBD", true, true},
    };
    for (const auto& c : cases) {
        // The console is captured once for each case, so the compile message is checked against
        // this pattern alone.
        platform::ConsoleCapture console;
        const KXUrlPattern pattern(c.pattern);
        // A pattern that does not compile is marked invalid, matches nothing and is logged.
        EXPECT_EQ(pattern.isValid(), c.valid) << c.pattern;
        EXPECT_EQ(pattern.matchesWhole(c.text), c.matches) << c.pattern << " on " << c.text;
        EXPECT_EQ(console.contains("does not compile"), !c.valid) << c.pattern;
    }
}

// The nested "(a+)+" against 64 a's and a final "!" backtracks exponentially. The match gives up,
// counts as no match and logs it.
TEST(UrlPatternTest, RunawayMatchGivesUpAndMatchesNothing) {
    platform::ConsoleCapture console;
    const KXUrlPattern pattern("(a+)+$");
    const std::string text = std::string(64, 'a') + "!";
    EXPECT_FALSE(pattern.matchesWhole(text));
    EXPECT_TRUE(console.contains("gave up"));
    // A match that gave up leaves the pattern usable afterwards.
    EXPECT_TRUE(pattern.matchesWhole("aaaa")) << "the pattern still works after a match gave up";
}

TEST(UrlPatternTest, ListsAndThreads) {
    std::vector<KXUrlPattern> patterns = KXUrlPattern::listOf(nlohmann::json{".*/pay/.*", 3, "(", ".*#tabs"});
    // The number 3 is dropped as not being text. The uncompilable "(" is kept in the list and is
    // still described.
    ASSERT_EQ(patterns.size(), 3u);
    EXPECT_EQ(KXUrlPattern::describe(patterns), ".*/pay/.*,(,.*#tabs");
    // The patterns are used after being moved into another vector.
    std::vector<KXUrlPattern> moved = std::move(patterns);
    std::vector<std::thread> threads;
    std::vector<int> matched(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                matched[static_cast<size_t>(t)] += KXUrlPattern::anyMatchesWhole(moved, "https://x/pay/1") +
                                                   KXUrlPattern::anyMatchesWhole(moved, "https://x/#tabs") +
                                                   KXUrlPattern::anyMatchesWhole(moved, "https://x/");
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : matched)
        EXPECT_EQ(count, 100);
}

}  // namespace
