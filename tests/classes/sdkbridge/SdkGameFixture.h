// The whole game with its SDK, headless, as the runtime assembles it (StageApplication and
// KXSdkAssembly): the fake SDK server and passport service on loopback, a fresh home, the
// game's bundle, and frames run until what a test waits for happens. The screen is the
// game's: landscape, 480 x 320 points shown at 1.5 pixels a point, the SDK's orientation 4.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ShellTestSupport.h"
#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"
#include "classes/sdkbridge/KxIOSAPI.h"
#include "classes/shell/BaseView.h"
#include "classes/shell/MainCanvas.h"
#include "classes/shell/StageApplication.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/web/WpeEngine.h"
#include "platform/window/PngWriter.h"
#include "sdk/assembly/KXSdkAssembly.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/SdkHttpClient.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/float/KXFloatController.h"
#include "sdk/tips/KXTipsShowController.h"
#include "sdk/tips/KXWelcomeTipsController.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXTabBarController.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"
#include "tests/fixtures/FakePassportServer.h"
#include "tests/fixtures/FakeSdkServer.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/platform/foundation/Waits.h"
#include "tests/sdk/SdkTestSupport.h"


namespace sdkgametest {

namespace fs = std::filesystem;

constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kAccount = "hero";
constexpr const char* kPassword = "p&ss=1";
constexpr const char* kBoundSession = "GS-1";

inline nlohmann::json readJson(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

class SdkGame : public shelltest::ShellTest {
  protected:
    SdkGame() = default;
    explicit SdkGame(std::string bundleName) : bundleName_(std::move(bundleName)) {}

    // The engine's settings of the environment, made before the suite's threads run.
    static void SetUpTestSuite() { platform::web::WpeEngine::prepareProcess(); }

    void SetUp() override {
        ShellTest::SetUp();
        if (!shelltest::haveGL()) return;
        bundle = fs::path(STAGE_BUNDLES_DIR) / bundleName_;
        nlohmann::json root = readJson(STAGE_SDK_TEST_SETTINGS);
        keys = fixtures::SdkCipherKeys::fromSettings(root);
        ASSERT_TRUE(keys);
        server = std::make_unique<fixtures::FakeSdkServer>(*keys);
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(passport.start());
        root["sdk"]["server"] = {{"release", server->url("")}, {"test", server->url("/test")}};
        root["sdk"]["http"] = sdktest::patientHttpSettings();
        root["sdk"]["bridge"] = {{"cpId", 7}, {"gameId", 8}, {"serverId", 9}, {"apiKey", kApiKey}};
        root["wallet"] = {{"outcome", "success"}};
        settings = std::make_unique<platform::ScopedSettings>(root);
        sdk::resetHttpClientForTesting();

        server->setBindApiKey(kApiKey);
        passport.addAccount(kAccount, kPassword);
        server->addGameBinding(kAccount, kBoundSession);
        server->addGameSession(kBoundSession, "3001", kPassword, kAccount);

        previousHome = platform::UserDefaults::standardHome();
        platform::UserDefaults::setStandardHome(home.path());
        fs::create_directories(home / "Documents");
        PageRunner::setBundleRoot(bundle);
        OrvelAPI::setBundleRoot(bundle);
        sdk::setBundleDirectory(bundle);
        registerScriptApi();
        KXSdkAssembly::install();
        VIDuvuVez::defaultSDK().setCrashLogEnable(false);
        payFinished = platform::NotificationCenter::defaultCenter().addObserver(
            kxg::kMsgPayFin, [this](const platform::Notification&) { ++payments; });
        pagePresented = platform::NotificationCenter::defaultCenter().addObserver(
            kxg::kMsgSdkEnter, [this](const platform::Notification&) {
                presented.push_back(KXSharedInstance::sharedIns().currShowNodeType());
            });
        // The stat log stays on disk, to be counted.
        nlohmann::json config = server->configData();
        config["log"]["upload"] = 0;
        server->setConfigData(config);
    }

    void TearDown() override {
        payFinished.reset();
        pagePresented.reset();
        shell.reset();
        KxIOSAPI::resetForTesting();
        KXMoveUserController::waitUntilDone();
        KXWindow::resetForTesting();
        VIDuvuVezHooks::install({});
        VIDuvuVez::resetForTesting();
        KXSharedInstance::resetForTesting();
        // The next test's game makes its own floating button, and its bundle may configure
        // its bars otherwise.
        KXFloatController::resetForTesting();
        KXNavBarConfigController::clearCache();
        KXTabBarController::clearCache();
        platform::ui::Application::shared().setAlertHost(nullptr);
        sdk::setBundleDirectory({});
        sdk::resetHttpClientForTesting();
        if (!previousHome.empty()) platform::UserDefaults::setStandardHome(previousHome);
        settings.reset();
        if (server) server->stop();
        ShellTest::TearDown();
    }

    // Runs frames until `done` holds; whether it came. Work of the web
    // engine, the servers and the SDK's threads is done in real time meanwhile.
    bool framesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + testing_support::kGiveUp;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            shell->run(1);
        }
        return true;
    }

    // The page now shown in the SDK's overlay window, once it has finished loading.
    platform::web::WebView* shownPage() {
        const auto controller = KXWebViewController::current();
        platform::web::WebView* page = controller ? controller->webView() : nullptr;
        return page != nullptr && !page->isLoading() ? page : nullptr;
    }

    // The page's JSON answer to a script, frames running until it comes.
    std::optional<std::string> evaluate(const std::string& script) {
        platform::web::WebView* page = shownPage();
        if (page == nullptr) return std::nullopt;
        bool answered = false;
        std::optional<std::string> answer;
        page->evaluateJavaScript(script, [&](std::optional<std::string> json) {
            answered = true;
            answer = std::move(json);
        });
        framesUntil([&] { return answered; });
        return answer;
    }

    bool pageHas(const std::string& selector) {
        return evaluate("document.querySelector(" + nlohmann::json(selector).dump() + ") !== null") == "true";
    }

    // Whether the page now shown is drawn in its view: two animation frames of its own have come
    // since it was first asked, and the engine begins an animation frame only once the frame of
    // the one before is in the view.
    bool pageDrawn() {
        return evaluate(
                   "if (!window.stageTestDrawn) {"
                   "  window.stageTestDrawn = 'asked';"
                   "  requestAnimationFrame(function () {"
                   "    requestAnimationFrame(function () { window.stageTestDrawn = 'drawn'; });"
                   "  });"
                   "}"
                   "window.stageTestDrawn") == "\"drawn\"";
    }

    // Runs the game on a copy of its bundle that `edit` changed; the home is fresh, so the
    // copy's UI package is the one installed. Before launch().
    void useBundleCopy(const std::function<void(const fs::path&)>& edit) {
        const fs::path copy = bundleCopy.path() / bundleName_;
        fs::copy(bundle, copy, fs::copy_options::recursive);
        edit(copy);
        bundle = copy;
        PageRunner::setBundleRoot(bundle);
        OrvelAPI::setBundleRoot(bundle);
        sdk::setBundleDirectory(bundle);
    }

    // Launches the game in its window and starts the SDK as its first frames do; false when
    // the SDK's pages are not joined, or on a fatal failure.
    void launch() {
        const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
        if (!hooks.showWebPage || !hooks.entryFilePath) GTEST_SKIP() << "the SDK's pages are not joined yet";
        shell = StageApplication::launch();
        ASSERT_TRUE(shell);
        platform::ui::Application::shared().setAlertHost(
            std::make_shared<platform::ui::ScreenAlertHost>(shell->window().frame()));
    }
    // Types into the login page now shown and submits it.
    void logInThroughThePage(const std::string& account, const std::string& password, bool gameAccount) {
        const std::string fill = "(function () {"
                                 "  document.getElementById('account').value = " + nlohmann::json(account).dump() + ";"
                                 "  document.getElementById('password').value = " + nlohmann::json(password).dump() + ";"
                                 "  document.getElementById('gameAccount').checked = " + (gameAccount ? "true" : "false") + ";"
                                 "  document.getElementById('submit').click();"
                                 "  return 'sent';"
                                 "})()";
        ASSERT_EQ(evaluate(fill), "\"sent\"");
    }

    std::string bundleName_ = "sdkgame";
    fs::path bundle;
    testing_support::TempDir home;
    testing_support::TempDir bundleCopy;
    fs::path previousHome;
    std::optional<fixtures::SdkCipherKeys> keys;
    std::unique_ptr<fixtures::FakeSdkServer> server;
    fixtures::FakePassportServer passport;
    std::unique_ptr<platform::ScopedSettings> settings;
    std::unique_ptr<StageApplication> shell;
    platform::ObserverToken payFinished;
    int payments = 0;
    platform::ObserverToken pagePresented;
    std::vector<int32_t> presented;  // the kind of page of each presentation
    platform::ConsoleCapture console;
};

}  // namespace sdkgametest
