// Shared set-up for the SDK tests: the test settings (test cipher keys), a fresh home for
// the user defaults and the SDK's database, a virtual clock, a console capture, and the
// SDK's process-wide objects put back to their start around every test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VirtualClock.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/SdkSettings.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/platform/foundation/TempDir.h"

namespace sdktest {

inline std::shared_ptr<const platform::Settings> testSettings() {
    static const auto settings = platform::Settings::loadFile(STAGE_SDK_TEST_SETTINGS);
    return settings;
}

// The "sdk.http" settings for tests against a loopback server: time-outs longer than any test
// waits. On a busy machine one loopback exchange can take seconds, and no test waits for the
// SDK's requests to time out (a server that must fail them closes or drops the connection).
inline nlohmann::json patientHttpSettings() {
    return {{"timeoutSeconds", 600}, {"connectTimeoutSeconds", 600}};
}

// The back-quote separated fields of a log line.
inline std::vector<std::string> logFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at; (at = line.find('`', start)) != std::string::npos; start = at + 1)
        fields.push_back(line.substr(start, at - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Every line of the SDK's log files of one kind ("error", "stat" ...), files in name order.
inline std::vector<std::string> logLines(const std::string& kind) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(KXLogController::logRoot() / (kind + "log"), error), end;
         !error && it != end; it.increment(error))
        files.push_back(it->path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return lines;
}

// The statuses of the stat lines of one business, in the order written.
inline std::vector<std::string> statStatuses(const std::string& business) {
    std::vector<std::string> statuses;
    for (const std::string& line : logLines("stat")) {
        const std::vector<std::string> fields = logFields(line);
        if (fields.size() > 2 && fields[1] == business) statuses.push_back(fields[2]);
    }
    return statuses;
}

class SdkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UserDefaults::setStandardHome(home.path());
        sdk::resetSettingReportsForTesting();
        sdk::resetUiProjectRefusalsForTesting();
        KXUserDefaultUtil::resetReportsForTesting();
        KXSharedInstance::resetForTesting();
        VIDuvuVez::resetForTesting();
        platform::RunLoop::main().discardAll();
    }
    void TearDown() override {
        platform::RunLoop::main().discardAll();
        KXSharedInstance::resetForTesting();
        VIDuvuVez::resetForTesting();
    }

    testing_support::TempDir home;
    platform::VirtualClock clock;
    platform::ClockOverride clockOverride{clock};
    platform::ScopedSettings settings{testSettings()};
    platform::ConsoleCapture console;
};

}  // namespace sdktest
