// stage: runs a game bundle's script pages in a window, or headless.
//
// It lays out the game view on the device profile's screen, starts the script's entry
// class "scriptPages/PageMain" on the first frame ("init"), then runs "run" and "draw"
// at 60 frames a second. Script output goes to standard output, engine diagnostics to
// standard error. See usage() for the options.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Texture2D.h"
#include "classes/engine/vm/PageLoader.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/shell/GameMain.h"
#include "classes/shell/MainCanvas.h"
#include "classes/shell/StageApplication.h"
#include "classes/shell/pvStageAppDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/Window.h"
#include "platform/window/FrameCapture.h"
#include "platform/window/SdlWindow.h"

namespace {

namespace fs = std::filesystem;

// Frames a headless run without --frames makes: three seconds of game time.
constexpr long kDefaultHeadlessFrames = 180;

const char* const kUsage =
    "usage: stage [--bundle DIR] [--home DIR] [--settings FILE] [--frames N] [--headless]\n"
    "             [--screenshot FILE.png] [--help]\n"
    "\n"
    "Runs a game bundle: lays out the game view on the device's screen (landscape), starts the\n"
    "script page scriptPages/PageMain (its init) on the first frame, then calls its run and draw\n"
    "60 times a second.\n"
    "\n"
    "  --bundle DIR         the application bundle (default: the demo bundle built with stage,\n"
    "                       " STAGE_DEMO_BUNDLE_DIR
    ")\n"
    "  --home DIR           the app's home; its Documents folder keeps the record store, the SDK's\n"
    "                       database and logs, Library/Preferences the user defaults (default:\n"
    "                       $STAGE_HOME, else $XDG_DATA_HOME/stage, else ~/.local/share/stage)\n"
    "  --settings FILE      the JSON settings file (default: $STAGE_SETTINGS, else none): server\n"
    "                       hosts, keys, time-outs, fonts and the device profile, e.g.\n"
    "                       {\"device\": {\"idiom\": \"phone\", \"model\": \"iPhone\",\n"
    "                                   \"screen\": {\"width\": 320, \"height\": 480, \"scale\": 2}}}\n"
    "  --frames N           start the game, run N frames, then exit with status 0 (0: only start)\n"
    "                       (default: until the window is closed; headless 180 frames)\n"
    "  --headless           no window: frames run as fast as they can, the clock stepping 1/60 s a\n"
    "                       frame (implied when there is no display)\n"
    "  --screenshot FILE    write the last presented frame as a PNG file\n"
    "  --help               this text\n"
    "\n"
    "In a window the left mouse button (or a finger) is the touch; losing the focus, minimising and\n"
    "restoring the window pause and resume the game as leaving and returning to the app would.\n"
    "Script output (print, println) goes to standard output, engine diagnostics to standard error.\n";

int usageError(const std::string& problem) {
    std::fprintf(stderr, "stage: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

bool haveDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The window's events, handed to the UI layer and the application delegate.
class WindowToApplication : public platform::WindowEvents {
  public:
    explicit WindowToApplication(pvStageAppDelegate& delegate) : delegate_(delegate) {}
    void touch(platform::ui::TouchPhase phase, platform::ui::Point point, int id) override {
        platform::ui::Application::shared().inject(phase, point, id);
    }
    void willResignActive() override { delegate_.applicationWillResignActive(); }
    void didEnterBackground() override { delegate_.applicationDidEnterBackground(); }
    void willEnterForeground() override { delegate_.applicationWillEnterForeground(); }
    void didBecomeActive() override { delegate_.applicationDidBecomeActive(); }

  private:
    pvStageAppDelegate& delegate_;
};

struct Options {
    std::string bundle = STAGE_DEMO_BUNDLE_DIR;
    std::string home;
    std::string settings;
    std::optional<long> frames;
    bool headless = false;
    std::string screenshot;
};

// Parses the arguments; an exit status when the run ends here (help or a mistake).
std::optional<int> parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--bundle") {
            if (!value(options.bundle)) return usageError("--bundle needs a folder");
        } else if (arg == "--home") {
            if (!value(options.home)) return usageError("--home needs a folder");
        } else if (arg == "--settings") {
            if (!value(options.settings)) return usageError("--settings needs a file");
        } else if (arg == "--screenshot") {
            if (!value(options.screenshot)) return usageError("--screenshot needs a file");
        } else if (arg == "--frames") {
            std::string text;
            if (!value(text)) return usageError("--frames needs a number");
            char* end = nullptr;
            errno = 0;
            const long frames = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || errno != 0 || frames < 0) {
                return usageError("--frames needs a whole number of 0 or more");
            }
            options.frames = frames;
        } else if (arg == "--headless") {
            options.headless = true;
        } else {
            return usageError("unknown argument " + arg);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto status = parse(argc, argv, options)) return *status;

    std::error_code ec;
    if (!options.settings.empty()) {
        if (!fs::is_regular_file(options.settings, ec)) {
            std::fprintf(stderr, "stage: settings file %s not found\n", options.settings.c_str());
            return 1;
        }
        platform::Settings::setCurrent(platform::Settings::loadFile(options.settings));
    }

    const fs::path home =
        options.home.empty() ? platform::UserDefaults::defaultHome() : fs::path(options.home);
    fs::create_directories(home / "Documents", ec);
    if (ec) {
        std::fprintf(stderr, "stage: cannot make the home folder %s (%s)\n", home.c_str(),
                     ec.message().c_str());
        return 1;
    }
    platform::UserDefaults::setStandardHome(home);

    const fs::path root = fs::absolute(options.bundle, ec);
    if (ec || !fs::is_directory(root, ec)) {
        std::fprintf(stderr, "stage: bundle folder %s not found\n", options.bundle.c_str());
        return 1;
    }
    auto page = LocalPageLoader::pagePath(root, GameMain::kEntryClass);
    if (!page || !fs::is_regular_file(*page, ec)) {
        std::fprintf(stderr, "stage: the bundle %s has no %s page\n", options.bundle.c_str(),
                     GameMain::kEntryClass);
        return 1;
    }
    OrvelAPI::setBundleRoot(root);
    PageRunner::setBundleRoot(root);
    Texture2D::setBundleDirectory(root.string());
    try {
        registerScriptApi();
    } catch (const std::logic_error& e) {
        std::fprintf(stderr, "stage: %s\n", e.what());
        return 1;
    }

    if (!options.headless && !haveDisplay()) {
        platform::Console::log("stage: no display; running headless");
        options.headless = true;
    }
    // Headless frames step a virtual clock: 1/60 s each, as fast as the work allows. The clock
    // is installed before the frame timer is made.
    platform::VirtualClock virtualClock(platform::SystemClock::instance().wallMillis());
    std::optional<platform::ClockOverride> useVirtualClock;
    if (options.headless) useVirtualClock.emplace(virtualClock);

    auto shell = StageApplication::launch();
    if (!shell) return 1;
    MainCanvas& canvas = shell->canvas();
    const platform::ScreenFramebuffer& screen = *canvas.screen();

    std::unique_ptr<platform::SdlWindow> window;
    if (!options.headless) {
        window = platform::SdlWindow::open("stage", screen.width(), screen.height(),
                                           BaseView::getCurContentScaleFactor());
        if (!window) {
            platform::Console::log("stage: no window; running headless");
            options.headless = true;
        }
    }
    long frames = options.frames.value_or(options.headless ? kDefaultHeadlessFrames : -1);
    if (options.headless && !useVirtualClock) {
        // The window failed after the timer was made on the real clock: frames come in real time.
        platform::Console::log("stage: frames run in real time");
    }

    // Alerts and overlays are drawn over the game's frame in what is shown.
    platform::ui::Application::shared().setAlertHost(
        std::make_shared<platform::ui::ScreenAlertHost>(shell->window().frame()));
    platform::ui::ScreenCompositor compositor(canvas.weak_from_this());
    platform::FrameCapture capture;
    const bool capturing = window || !options.screenshot.empty();
    const double pixelsPerPoint = BaseView::getCurContentScaleFactor();
    if (capturing) {
        canvas.setPresentHook([&](const platform::ScreenFramebuffer& presented) {
            capture.capture(compositor.compose(presented, pixelsPerPoint));
            if (window) window->show(capture);
        });
    }
    WindowToApplication events(shell->delegate());
    shell->run(frames, [&] { return !window || window->pumpEvents(events); });

    int status = 0;
    if (!options.screenshot.empty()) {
        // Nothing presented: the screen as it stands.
        if (capture.empty()) capture.capture(compositor.compose(screen, pixelsPerPoint));
        if (capture.writePng(options.screenshot)) {
            std::fprintf(stderr, "stage: screenshot written to %s\n", options.screenshot.c_str());
        } else {
            status = 1;
        }
    }
    canvas.setPresentHook({});
    platform::ui::Application::shared().setAlertHost(nullptr);
    shell.reset();
    window.reset();
    PageRunner::resetMachine();
    return status;
}
