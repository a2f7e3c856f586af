// Set-up for SDK tests that talk to the fake SDK server: the SDK test set-up, a fake server
// on loopback, settings whose hosts and keys point at it, an empty bundle folder, the SDK's
// HTTP client and hooks made afresh, and the main run loop pumped until a condition holds.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "sdk/core/KXPackParamsController.h"
#include "sdk/core/KXRequestHooks.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/SdkHttpClient.h"
#include "tests/fixtures/FakeSdkServer.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/sdk/SdkTestSupport.h"
#include "tools/packparams/PackagedParams.h"
#include "tests/platform/foundation/Waits.h"

namespace sdktest {

inline fixtures::SdkCipherKeys testKeys() {
    return *fixtures::SdkCipherKeys::fromSettings(testSettings()->root());
}

class SdkServerTest : public SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        ASSERT_TRUE(server.start());
        useSettings({});
        sdk::setBundleDirectory(bundle.path());
        KXPackParamsController::resetForTesting();
        KXRequestHooks::install({});
    }
    void TearDown() override {
        server.stop();
        sdk::resetHttpClientForTesting();
        KXRequestHooks::install({});
        KXPackParamsController::resetForTesting();
        sdk::setBundleDirectory({});
        scoped.reset();
        SdkTest::TearDown();
    }

    // The test settings with the server's hosts, merged with extra values ({"sdk": {...}}).
    void useSettings(const nlohmann::json& extra) {
        nlohmann::json root = testSettings()->root();
        root["sdk"]["server"] = {{"release", server.url("")}, {"test", server.url("/test")}};
        root["sdk"]["http"] = patientHttpSettings();
        root["sdk"]["device"] = {{"networkType", "wifi"}, {"mac", "0A:1B:2C:3D:4E:5F"}};
        if (extra.is_object()) root.merge_patch(extra);
        scoped.reset();
        scoped = std::make_unique<platform::ScopedSettings>(root);
        sdk::resetHttpClientForTesting();
    }

    void writePackagedParams(const std::vector<std::string>& lines) {
        std::string why;
        const auto cipher = packparams::CipherSettings::fromSettings(testSettings()->root(), why);
        ASSERT_TRUE(cipher) << why;
        std::ofstream(bundle / KXPackParamsController::kFileName) << *packparams::packagedParamsText(lines, *cipher);
        KXPackParamsController::resetForTesting();
    }

    // Turns the main run loop until the condition holds (network answers arrive in real time).
    bool pumpUntil(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, testing_support::kGiveUp);
    }

    fixtures::FakeSdkServer server{testKeys()};
    testing_support::TempDir bundle;
    std::unique_ptr<platform::ScopedSettings> scoped;
};

}  // namespace sdktest
