// Shared set-up for the SDK tests: the test settings (test cipher keys), a fresh home for
// the user defaults and the SDK's database, a virtual clock, a console capture, and the
// SDK's process-wide objects put back to their start around every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VirtualClock.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/SdkSettings.h"
#include "sdk/core/VIDuvuVez.h"
#include "tests/platform/foundation/TempDir.h"

namespace sdktest {

inline std::shared_ptr<const platform::Settings> testSettings() {
    static const auto settings = platform::Settings::loadFile(STAGE_SDK_TEST_SETTINGS);
    return settings;
}

class SdkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UserDefaults::setStandardHome(home.path());
        sdk::resetSettingReportsForTesting();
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
