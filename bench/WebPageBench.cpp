// SDK pages over the game, on the path the running program takes: the SDK assembled over an
// installed UI package, and an entry page asked for through the public API's hooks, shown by the
// page controller in the overlay window with its navigation and tab bars, drawn at the game's
// 1.5 pixels per point. Measured: the time from asking for the page to its first frame in the
// page's view (the engine starts with the first page: "cold_ms" is that first time, "warm_ms"
// the median of the others), the cost of composing a frame of the screen with the page's
// window over the game, with the page unchanged and with a new page frame to upload every time,
// and how soon what a player types reaches the page.
// bench/webpage.sh runs the first beside bare_web_page (BareWebPage.cpp), the same page in the
// same engine with nothing of stage's.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/RedPage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/SdlKeyboard.h"
#include "platform/ui/ShownScale.h"
#include "platform/ui/Window.h"
#include "platform/web/WpeEngine.h"
#include "sdk/assembly/KXSdkAssembly.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/core/VIDuvuVezHooks.h"
#include "sdk/uipackage/KXUiInitController.h"
#include "sdk/web/KXWebViewController.h"
#include "sdk/web/KXWindow.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A bundle whose default UI package has a login page with a navigation and a tab bar, installed
// into a home of its own, and the SDK assembled over it, as the runtime does at start.
class SdkPages {
  public:
    SdkPages() : root_(fs::temp_directory_path() / ("stage-web-bench-" + std::to_string(::getpid()))) {
        const fs::path bundle = root_ / "bundle";
        writeText(bundle / "init_uiproj_portrait.xml",
                  R"(<uiconfig><projects><project nbr="p1" enable="true" packTime="1"/></projects>
                     <nodes><node nbr="login" ver="1" entry="login.html"/></nodes>
                     <clientapis><clientapi apiName="login"/></clientapis></uiconfig>)");
        writeText(bundle / "bridge-settings.json", R"({"Plugins": {"kxcommonservice": "KXCommonService"}})");
        writeText(bundle / "kxgame/ui/p1/login/login.html", bench::kRedPage);
        writeText(bundle / "kxgame/ui/p1/conf/tb_ui_config.json",
                  R"([{"name": "default", "topBar": {"text": "账号"}, "topBarBtnBackGame": {"text": "返回"}}])");
        writeText(bundle / "kxgame/ui/p1/conf/bottom_menu.json",
                  R"({"visiblePattern": [".*"], "menuItems": [{"title": "登录", "action": {"business": "login"}}]})");
        platform::web::WpeEngine::prepareProcess();
        platform::UserDefaults::setStandardHome(root_ / "home");
        // The game's screen: a phone held on its side, the SDK in landscape (orientation 4).
        platform::ui::Application::shared().setScreen({320, 480}, 2);
        platform::ui::Application::shared().setShownOrientation(platform::ui::kOrientationLandscapeRight);
        platform::ui::setShownScale(1.5);
        VIDuvuVez::defaultSDK().setOrientation(4);
        sdk::setBundleDirectory(bundle);
        KXUiInitController::installPathSources();
        KXUiInitController::prepareUiPackage(false);
        KXSdkAssembly::install();
        ready_ = KXUiInitController::isInit();
    }
    ~SdkPages() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    bool ready() const { return ready_; }

  private:
    fs::path root_;
    bool ready_ = false;
};

bool sdkReady() {
    static SdkPages pages;
    return pages.ready();
}

bool runLoopUntil(const std::function<bool()>& done) {
    return platform::RunLoop::main().runUntil(done, std::chrono::seconds(10));
}

// Turns the main run loop, as the running program does (the engine pumped in every pass,
// waiting for work in between, not spinning), until the page's view has a frame that shows
// the page, or ten seconds passed.
bool waitForPageFrame(const platform::ui::BitmapView& view) {
    return runLoopUntil([&view] {
        const int w = view.pixelWidth();
        return bench::middleIsRed(view.pixels().data(), w, view.pixelHeight(), static_cast<size_t>(w) * 4);
    });
}

// The login page as the public API shows it; its view once the page's first frame is in.
platform::ui::BitmapView* showLoginPage() {
    const VIDuvuVezHooks hooks = VIDuvuVezHooks::current();
    if (!hooks.entryFilePath || !hooks.showWebPage) return nullptr;
    hooks.showWebPage(hooks.entryFilePath("login"));
    const std::shared_ptr<KXWebViewController> page = KXWebViewController::current();
    if (!page || !page->webView()) return nullptr;
    auto* view = dynamic_cast<platform::ui::BitmapView*>(page->webView()->view().get());
    return view != nullptr && waitForPageFrame(*view) ? view : nullptr;
}

// Closes the page window and waits for its slide to end.
void dismissPage() {
    KXWindow::sharedIns().dismissKXWindow();
    runLoopUntil([] { return KXWindow::sharedIns().sdkStatus() == KXWindow::kStatusDismissed; });
}

void BM_TimeToFirstPageFrame(benchmark::State& state) {
    if (!sdkReady()) {
        state.SkipWithError("the UI package did not install");
        return;
    }
    std::vector<double> warm;
    for (auto _ : state) {
        const auto started = Clock::now();
        const bool shown = showLoginPage() != nullptr;
        const std::chrono::duration<double> spent = Clock::now() - started;
        state.SetIterationTime(spent.count());
        if (!state.counters.count("cold_ms")) {
            state.counters["cold_ms"] = spent.count() * 1000;
        } else {
            warm.push_back(spent.count() * 1000);
        }
        dismissPage();
        if (!shown) {
            state.SkipWithError("the page showed no frame");
            return;
        }
    }
    std::sort(warm.begin(), warm.end());
    if (!warm.empty()) state.counters["warm_ms"] = warm[(warm.size() - 1) / 2];
}

void composedFrame(benchmark::State& state, bool pageChanges) {
    auto context = platform::GLContext::create();
    if (!context || !sdkReady()) {
        state.SkipWithError("no GL context or no UI package");
        return;
    }
    auto screen = platform::ScreenFramebuffer::create(720, 480);
    if (!screen) {
        state.SkipWithError("no screen");
        return;
    }
    platform::applyScreenDrawingState(720, 480);
    auto window = std::make_shared<platform::ui::Window>(platform::ui::Rect(0, 0, 480, 320));
    auto game = std::make_shared<platform::ui::View>();
    window->setRootView(game);
    window->makeKeyAndVisible();
    platform::ui::BitmapView* view = showLoginPage();
    if (view == nullptr || !runLoopUntil([] { return KXWindow::sharedIns().isInSDK(); })) {
        state.SkipWithError("no page");
        return;
    }
    platform::ui::ScreenCompositor compositor(game);
    const std::vector<uint8_t> frame = view->pixels();
    const int w = view->pixelWidth(), h = view->pixelHeight();
    for (auto _ : state) {
        // A new frame from the engine: copied into the view, then uploaded by the compositor.
        if (pageChanges) view->setPixels(frame.data(), w, h, static_cast<size_t>(w) * 4);
        compositor.compose(*screen, 1.5);
        glFinish();
    }
    dismissPage();
    window->setHidden(true);
}

void BM_ComposedFrameWithPage(benchmark::State& state) {
    composedFrame(state, false);
}
void BM_ComposedFrameWithChangingPage(benchmark::State& state) {
    composedFrame(state, true);
}

// The script's JSON answer in the page, or none.
std::optional<std::string> evaluate(platform::web::WebView& page, const std::string& script) {
    bool answered = false;
    std::optional<std::string> answer;
    page.evaluateJavaScript(script, [&](std::optional<std::string> json) {
        answer = std::move(json);
        answered = true;
    });
    runLoopUntil([&] { return answered; });
    return answer;
}

// A player typing into the page: a tap on its first field, 100 letters one every 12 ms, a tap on
// its second field and 10 letters more, handed over as the window hands them (the taps through
// the application's event path, the letters as the window's keyboard types them) with the run
// loop turning in between, as in the running program. Measured: from the last letter to the
// page holding every letter in its field ("last_key_ms", the median of the runs), and from the
// first tap to then (the manual time).
void BM_TypingIntoThePage(benchmark::State& state) {
    if (!sdkReady()) {
        state.SkipWithError("the UI package did not install");
        return;
    }
    auto window = std::make_shared<platform::ui::Window>(platform::ui::Rect(0, 0, 480, 320));
    window->setRootView(std::make_shared<platform::ui::View>());
    window->makeKeyAndVisible();
    platform::ui::BitmapView* view = showLoginPage();
    const std::shared_ptr<KXWebViewController> controller = KXWebViewController::current();
    if (view == nullptr || !controller || !runLoopUntil([] { return KXWindow::sharedIns().isInSDK(); })) {
        state.SkipWithError("no page");
        return;
    }
    platform::web::WebView& page = *controller->webView();
    const std::optional<std::string> places = evaluate(
        page,
        "document.body.insertAdjacentHTML('afterbegin', \"<input id=first><input id=second>\");"
        "['first', 'second'].map(function (id) { var r = document.getElementById(id).getBoundingClientRect();"
        "  return [r.right - 4, r.top + r.height / 2]; })");
    const nlohmann::json at = nlohmann::json::parse(places.value_or("null"), nullptr, false);
    if (!at.is_array() || at.size() != 2) {
        state.SkipWithError("the page has no fields");
        return;
    }
    auto tap = [&](const nlohmann::json& point) {
        const platform::ui::Point shown =
            view->convertPointToScreen({point[0].get<double>(), point[1].get<double>()});
        platform::ui::Application::shared().inject(platform::ui::TouchPhase::Began, shown);
        platform::ui::Application::shared().inject(platform::ui::TouchPhase::Ended, shown);
    };
    const auto every = std::chrono::milliseconds(12);
    std::vector<double> lastKey;
    for (auto _ : state) {
        evaluate(page,
                 "document.getElementById('first').value = document.getElementById('second').value = ''; 1");
        const auto started = Clock::now();
        auto next = started;
        auto type = [&](int letters) {
            for (int i = 0; i < letters; ++i) {
                next += every;
                runLoopUntil([&] { return Clock::now() >= next; });
                SDL_Event event{};
                event.type = SDL_TEXTINPUT;
                event.text.text[0] = static_cast<char>('a' + i % 26);
                platform::ui::SdlKeyboard::route(event);
            }
        };
        tap(at[0]);
        type(100);
        tap(at[1]);
        type(10);
        const auto typed = Clock::now();
        const bool arrived = runLoopUntil([&] {
            return evaluate(page,
                            "document.getElementById('first').value.length + ' ' + "
                            "document.getElementById('second').value.length") == "\"100 10\"";
        });
        const auto done = Clock::now();
        if (!arrived) {
            state.SkipWithError("the letters did not all reach their fields");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(done - started).count());
        lastKey.push_back(std::chrono::duration<double, std::milli>(done - typed).count());
    }
    std::sort(lastKey.begin(), lastKey.end());
    if (!lastKey.empty()) state.counters["last_key_ms"] = lastKey[(lastKey.size() - 1) / 2];
    dismissPage();
    window->setHidden(true);
}

BENCHMARK(BM_TimeToFirstPageFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_ComposedFrameWithPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposedFrameWithChangingPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingIntoThePage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
