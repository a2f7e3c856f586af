/*
 * Tests Settings, a read-only JSON store that parse, loadFile and loadFromEnvironment build and
 * whose typed getters follow a dotted key through nested objects. A missing path or a value of the
 * wrong kind gives the caller's default. ConsoleCapture collects what Settings reports, so each
 * test checks both the value returned and the exact number of reported lines, and checks that
 * stored text never appears in them. The last test checks that setCurrent and nested
 * ScopedSettings replace the process-wide current settings and restore them in stack order.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using Json = nlohmann::json;
using platform::ConsoleCapture;
using platform::ScopedSettings;
using platform::Settings;
using testing_support::TempDir;

// Nested objects serve the dotted lookups and mixed number kinds serve the conversion cases.
// "flat.key" is a top-level member whose own name holds a dot, and the tests expect dotted lookup
// never to reach it.
const char* kSettingsText = R"({
  "sdk": {
    "server": {"host": "http://127.0.0.1:8080", "timeout": 30, "retry": 2.5},
    "cipher": {"key": "s3cr3t-cipher-key"},
    "debug": true,
    "trusted": ["a.example", "b.example"]
  },
  "device": {"profile": {"model": "iPhone", "scale": 2.0}},
  "flat.key": "dotted name"
})";

// Truncates first, so each loop case replaces the previous file's content whole rather than
// leaving a longer tail behind.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(Settings, TypedGettersByDottedKey) {
    auto settings = Settings::parse(kSettingsText, "fixture");
    // The capture starts after parsing, so only what the getters report is counted.
    ConsoleCapture console;

    EXPECT_EQ(settings->getString("sdk.server.host", "none"), "http://127.0.0.1:8080");
    EXPECT_EQ(settings->getString("sdk.cipher.key"), "s3cr3t-cipher-key");
    EXPECT_EQ(settings->getInt("sdk.server.timeout", 60), 30);
    // The value 2.5 under "sdk.server.retry" is refused by getInt in the next test, so only whole
    // doubles convert.
    EXPECT_EQ(settings->getInt("device.profile.scale", 1), 2);  // a double without fraction
    EXPECT_DOUBLE_EQ(settings->getDouble("sdk.server.retry", 0), 2.5);
    // An integer widens to a double: the stored 30 reads back as 30.0.
    EXPECT_DOUBLE_EQ(settings->getDouble("sdk.server.timeout", 0), 30.0);
    EXPECT_TRUE(settings->getBool("sdk.debug", false));
    EXPECT_EQ(settings->getStringList("sdk.trusted"), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(settings->getJson("device.profile"), (Json{{"model", "iPhone"}, {"scale", 2.0}}));
    EXPECT_TRUE(settings->contains("sdk.server"));
    EXPECT_TRUE(console.lines().empty());

    // Missing keys and paths that run through non-objects give the default quietly.
    for (const char* key : {"sdk.server.port", "sdk.server.host.name", "nothing", "", ".", "sdk.", ".sdk",
                            "sdk..server", "flat.key"}) {
        // Each key fails a different way: a missing leaf, a path through a string, empty segments
        // from a leading, trailing or doubled dot, and "flat.key", which would have to be split
        // into "flat" and "key" and so finds no top-level "flat" object.
        EXPECT_EQ(settings->getString(key, "fallback"), "fallback") << key;
        EXPECT_EQ(settings->getInt(key, -1), -1) << key;
        EXPECT_FALSE(settings->contains(key)) << key;
    }
    EXPECT_TRUE(console.lines().empty());
}

TEST(Settings, ValueOfTheWrongKindGivesTheDefaultAndNamesOnlyTheKey) {
    auto settings = Settings::parse(kSettingsText, "fixture");
    ConsoleCapture console;
    // Each read finds another kind: text for an int, 2.5 for an int, a number for a bool, an
    // object for a string, a bool for a double, and text for a list.
    EXPECT_EQ(settings->getInt("sdk.cipher.key", 7), 7);
    EXPECT_EQ(settings->getInt("sdk.server.retry", 7), 7);
    EXPECT_FALSE(settings->getBool("sdk.server.timeout", false));
    EXPECT_EQ(settings->getString("sdk.server", "x"), "x");
    EXPECT_DOUBLE_EQ(settings->getDouble("sdk.debug", 1.5), 1.5);
    EXPECT_EQ(settings->getStringList("sdk.cipher.key", {"d"}), (std::vector<std::string>{"d"}));

    // One report per wrong-kind read, six in all; the report quotes the key but must not hold the
    // stored value's text.
    ASSERT_EQ(console.lines().size(), 6u);
    EXPECT_TRUE(console.contains("\"sdk.cipher.key\""));
    EXPECT_FALSE(console.contains("s3cr3t"));
}

TEST(Settings, UnreadableFileIsReportedWithoutContentAndGivesDefaults) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"syntax error near a secret", "{\n  \"key\": s3cr3t-value\n}", "line 2, column 10"},
        {"unterminated", "{\"key\": \"s3cr3t-value", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"not an object", "[\"s3cr3t-value\"]", "does not hold a JSON object"},
        {"deeply nested", std::string(100000, '[') + std::string(100000, ']'), "nests deeper"},
    };
    for (const auto& c : cases) {
        const auto path = dir / "settings.json";
        writeFile(path, c.text);
        ConsoleCapture console;
        auto settings = Settings::loadFile(path);
        ASSERT_EQ(console.lines().size(), 1u) << c.what;
        EXPECT_TRUE(console.contains(c.expected)) << c.what << ": " << console.lines()[0];
        EXPECT_TRUE(console.contains(path.string())) << c.what;
        EXPECT_FALSE(console.contains("s3cr3t")) << c.what;
        EXPECT_EQ(settings->root(), Json::object()) << c.what;
        EXPECT_EQ(settings->getString("key", "default"), "default") << c.what;
    }

    ConsoleCapture console;
    // A file that does not exist still yields empty settings, with a report of its own.
    auto missing = Settings::loadFile(dir / "missing.json");
    EXPECT_TRUE(console.contains("cannot read"));
    EXPECT_EQ(missing->root(), Json::object());
}

TEST(Settings, LoadsTheFileNamedByTheEnvironment) {
    TempDir dir;
    const auto path = dir / "stage.json";
    writeFile(path, kSettingsText);

    ::setenv(Settings::kPathVariable, path.c_str(), 1);
    auto fromEnvironment = Settings::loadFromEnvironment();
    ::unsetenv(Settings::kPathVariable);
    EXPECT_EQ(fromEnvironment->getString("sdk.server.host"), "http://127.0.0.1:8080");

    ConsoleCapture console;
    EXPECT_EQ(Settings::loadFromEnvironment()->root(), Json::object());
    EXPECT_TRUE(console.lines().empty());  // no variable is no fault
}

TEST(Settings, CurrentSettingsAreReplacedForAScope) {
    // Clears whatever current settings earlier tests left; current() is still expected to return
    // an object, whose getters then give the defaults.
    Settings::setCurrent(nullptr);
    EXPECT_EQ(Settings::current()->getString("sdk.server.host", "built-in"), "built-in");
    {
        ScopedSettings scoped(Json{{"sdk", {{"server", {{"host", "http://127.0.0.1:1"}}}}}});
        EXPECT_EQ(Settings::current()->getString("sdk.server.host"), "http://127.0.0.1:1");
        {
            // The inner scope replaces the outer settings whole rather than merging with them, so
            // the outer host is gone inside it.
            ScopedSettings inner(Settings::parse(R"({"sdk": {"debug": true}})", "inner"));
            EXPECT_FALSE(Settings::current()->contains("sdk.server.host"));
        }
        // Leaving the inner scope restores the outer settings.
        EXPECT_EQ(Settings::current()->getString("sdk.server.host"), "http://127.0.0.1:1");
    }
    // Leaving the outer scope restores the settings cleared at the start.
    EXPECT_FALSE(Settings::current()->contains("sdk.server.host"));
    // Anything but an object counts as no settings.
    EXPECT_EQ(Settings(Json::array({1})).root(), Json::object());
}

}  // namespace
