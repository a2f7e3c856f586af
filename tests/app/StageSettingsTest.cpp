// The one table of settings stage checks before a run: every key the README lists is in it
// with its kind and range, values out of them are named (never shown), and the settings the
// project ships pass.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/StageSettings.h"
#include "platform/foundation/Settings.h"

namespace {

// The dotted keys between back-quotes or double quotes ("sdk.cipher.localKey"): words of
// letters joined by dots, the first beginning with a small letter (file names such as
// "Info.plist" begin with a capital).
std::vector<std::string> quotedDottedKeys(const std::string& text) {
    // Only ASCII letters and dots may make up a key, so any quoted text holding a digit, hyphen,
    // slash or blank is not taken as a key.
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::vector<std::string> keys;
    for (size_t open = text.find_first_of("`\""); open != std::string::npos;
         open = text.find_first_of("`\"", open + 1)) {
        // The closing quote must be the same character as the opening one, so a double quote
        // inside back-quotes does not end them.
        const size_t close = text.find(text[open], open + 1);
        // A quote with no partner ends the scan, since no later text can be a complete quoted
        // span.
        if (close == std::string::npos) break;
        const std::string quoted = text.substr(open + 1, close - open - 1);
        // Example: "rms" fails for lack of a dot, "Info.plist" for its capital, and "sdk." for its
        // trailing dot.
        bool key = !quoted.empty() && quoted.front() >= 'a' && quoted.front() <= 'z' &&
                   quoted.find('.') != std::string::npos && quoted.back() != '.';
        // Each character must be a letter, or a dot that neither starts the text nor follows
        // another dot; "a..b" stops at its second dot.
        for (size_t i = 0; key && i < quoted.size(); ++i)
            key = isLetter(quoted[i]) || (quoted[i] == '.' && i > 0 && quoted[i - 1] != '.');
        if (key) keys.push_back(quoted);
        // The loop then searches from close + 1, so a closing quote is never taken as the next
        // opening one.
        open = close;
    }
    return keys;
}

// The JSON is dereferenced as parsed with no check, so every case's text must be JSON that parses.
std::vector<std::string> problemsOf(const std::string& json) {
    return platform::checkSettings(*platform::Settings::parse(json, "test"), stageSettingRules());
}

TEST(StageSettingsTest, EveryKeyTheReadmeListsIsInTheTable) {
    std::ifstream in(STAGE_README);
    const std::string readme(std::istreambuf_iterator<char>(in), {});
    // An empty text means the README could not be read; without this stop, the key loop would pass
    // with nothing checked.
    ASSERT_FALSE(readme.empty());
    std::set<std::string> table;
    for (const platform::SettingRule& rule : stageSettingRules())
        table.insert(rule.key);
    // File names ("kxgame.db.damaged") are no settings: their second part is a file's kind.
    const std::set<std::string> fileKinds = {"db", "cbor", "json", "xml", "plist", "ini", "png", "html", "sh"};
    size_t found = 0;
    for (const std::string& key : quotedDottedKeys(readme)) {
        // The second dotted word lies between the first and second dots: "kxgame.db.damaged" gives
        // "db" and is skipped, and "sdk.cipher.localKey" gives "cipher". With one dot, find gives
        // npos, the length wraps to a huge value, and substr takes the rest, so
        // "rms.maxRecordIndex" gives "maxRecordIndex".
        const size_t first = key.find('.');
        if (fileKinds.count(key.substr(first + 1, key.find('.', first + 1) - first - 1)) != 0) continue;
        EXPECT_EQ(table.count(key), 1u) << key << " is in the README but not in the table";
        ++found;
    }
    // This floor makes sure the README really lists keys, so an extractor that finds none cannot
    // pass vacuously.
    EXPECT_GT(found, 30u);
}

TEST(StageSettingsTest, ValuesOutOfTheirKindOrRangeAreNamedNeverShown) {
    const struct {
        // Each invalid value that holds "s3cret" lets the test check that problem texts never show
        // the value.
        const char* json;
        const char* problem;  // empty: none
    } cases[] = {
        {R"({"rms": {"maxRecordIndex": -1}})",
         R"("rms.maxRecordIndex" must be a whole number from 0 to 2147483647)"},
        {R"({"rms": {"maxRecordIndex": 1048575}})", ""},
        {R"({"rms": 7})", R"("rms" must be an object)"},
        {R"({"device": {"networkInterface": "eth0"}})", ""},
        {R"({"device": {"networkInterface": "wlp0s20f3"}})", ""},
        {R"({"device": {"networkInterface": "../s3cret"}})",
         R"("device.networkInterface" must be a network interface name (1 to 15 characters, without "/", ":" or blanks))"},
        {R"({"device": {"networkInterface": ""}})",
         R"("device.networkInterface" must be a network interface)"},
        {R"({"device": {"networkInterface": "s3cret-name-too-long"}})",
         R"("device.networkInterface" must be a network interface)"},
        {R"({"device": {"networkInterface": 0}})", R"("device.networkInterface" must be a string)"},
        {R"({"baseio": {"httpTimeoutSeconds": 0}})",
         R"("baseio.httpTimeoutSeconds" must be a number above 0 and at most 86400)"},
        {R"({"baseio": {"httpTimeoutSeconds": 0.5}})", ""},
        {R"({"baseio": {"httpMaxBodyBytes": 0}})",
         R"("baseio.httpMaxBodyBytes" must be a whole number from 1 to 4294967296)"},
        {R"({"resChannel": {"maxResourceBytes": 1.5}})",
         R"("resChannel.maxResourceBytes" must be a whole number)"},
        {R"({"archive": {"maxTotalBytes": -5}})",
         R"("archive.maxTotalBytes" must be a whole number from 1 to 4294967296)"},
        {R"({"sdk": {"cipher": {"localKey": "S3CRET0123456789"}}})",
         R"("sdk.cipher.localKey" must be 16 lower-case hexadecimal characters)"},
        {R"({"sdk": {"cipher": {"serverKey": "0123456789abcde"}}})",
         R"("sdk.cipher.serverKey" must be 16 lower-case hexadecimal characters)"},
        {R"({"sdk": {"cipher": {"defaultKey": "s3cret"}}})",
         R"("sdk.cipher.defaultKey" must be 16 printable characters)"},
        {R"({"sdk": {"cipher": {"constants": [1, 2, 3]}}})",
         R"("sdk.cipher.constants" must be a list of 4 whole numbers from 0 to 255)"},
        {R"({"sdk": {"cipher": {"constants": [1, 2, 3, 256]}}})",
         R"("sdk.cipher.constants" must be a list of 4)"},
        {R"({"sdk": {"http": {"timeoutSeconds": 601}}})",
         R"("sdk.http.timeoutSeconds" must be a number above 0 and at most 600)"},
        {R"({"sdk": {"web": {"allowPlainHttp": "s3cret"}}})",
         R"("sdk.web.allowPlainHttp" must be true or false)"},
        {R"({"sdk": {"log": {"console": 1}}})", R"("sdk.log.console" must be true or false)"},
        {R"({"sdk": {"bridge": {"gameId": "2002"}}})",
         R"("sdk.bridge.gameId" must be a whole number from 0 to 2147483647)"},
        {R"({"sdk": {"bridge": {"apiKey": 5}}})", R"("sdk.bridge.apiKey" must be a string)"},
        {R"({"sdk": {"device": {"networkType": 4}}})", R"("sdk.device.networkType" must be a string)"},
        {R"({"sdk": {"server": {"release": ["s3cret"]}}})", R"("sdk.server.release" must be a string)"},
        {R"({"sdk": {"portal": "s3cret"}})", R"("sdk.portal" must be an object)"},
        {R"({"fonts": {"primary": false}})", R"("fonts.primary" must be a string)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::vector<std::string> problems = problemsOf(c.json);
        if (std::string(c.problem).empty()) {
            // The streamed message is only evaluated on failure, when problems is non-empty, so
            // front() always has an element.
            EXPECT_TRUE(problems.empty()) << problems.front();
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        // rfind(expected, 0) == 0 is a starts-with test, so a case may give only the start of the
        // message, as "must be a list of 4" does.
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
        EXPECT_EQ(problems[0].find("s3cret"), std::string::npos) << problems[0];
    }
}

TEST(StageSettingsTest, TheSettingsTheProjectShipsPass) {
    // Both settings files the project ships are checked against the same rules stage applies
    // before a run.
    for (const char* file : {STAGE_DEMO_SDK_SETTINGS, STAGE_SDK_TEST_SETTINGS}) {
        std::string problem;
        const auto settings = platform::Settings::read(file, problem);
        ASSERT_TRUE(settings) << problem;
        // Comparing with an empty vector makes a failure print every problem found, not just a
        // count.
        EXPECT_EQ(platform::checkSettings(*settings, stageSettingRules()), std::vector<std::string>{})
            << file;
    }
}

}  // namespace
