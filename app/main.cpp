// stage: runs a game bundle's script pages in a window, or headless.
//
// It lays out the game view on the device profile's screen, starts the script's entry
// class "scriptPages/PageMain" on the first frame ("init"), then runs "run" and "draw"
// at 60 frames a second. Script output goes to standard output, engine diagnostics to
// standard error. See usage() for the options.
#include <unistd.h>

#include <cctype>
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
#include <vector>

#include "app/StageSettings.h"
#include "classes/engine/api/ScriptApi.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Texture2D.h"
#include "classes/engine/res/ResManager.h"
#include "classes/engine/vm/PageLoader.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/sdkbridge/KxIOSAPI.h"
#include "classes/shell/GameMain.h"
#include "classes/shell/MainCanvas.h"
#include "classes/shell/StageApplication.h"
#include "classes/shell/WindowToApplication.h"
#include "classes/shell/pvStageAppDelegate.h"
#include "platform/audio/SoundEngine.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SettingsCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VirtualClock.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopUrlOpener.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/SdlClipboard.h"
#include "platform/ui/ShownScale.h"
#include "platform/ui/Window.h"
#include "platform/web/WpeEngine.h"
#include "platform/window/FrameCapture.h"
#include "platform/window/SdlWindow.h"
#include "sdk/assembly/KXSdkAssembly.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXMoveUserController.h"
#include "sdk/core/SdkBundle.h"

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
    "In a window the left mouse button (or a finger) is the touch. Minimising the window pauses the\n"
    "game as leaving the app would, and restoring it resumes it; losing the focus does neither.\n"
    "Script output (print, println) goes to standard output, engine diagnostics to standard error.\n";

// The usage, then the mistake, so that the mistake is the last line on the terminal.
int usageError(const std::string& problem) {
    std::fprintf(stderr, "%s\nstage: %s\n", kUsage, problem.c_str());
    return 2;
}

int failure(const std::string& problem) {
    std::fprintf(stderr, "stage: %s\n", problem.c_str());
    return 1;
}

bool endsWithPng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

// A path the run was given, taken once against the working directory at the start: absolute and
// lexically normal, without a trailing separator, so that every part of the run that joins,
// compares or confines paths under it sees the same path however it was written ("h", "./h/"
// or "/abs/h"). Links are left as they are.
fs::path absoluteNormal(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    return absolute;
}

// Why a screenshot cannot be written at the path, or empty; asked before the first frame.
std::string screenshotPlaceProblem(const fs::path& path) {
    std::error_code ec;
    const fs::path target = fs::absolute(path, ec);
    if (ec) return ec.message();
    if (fs::is_directory(target, ec)) return "it is a folder";
    const fs::path folder = target.parent_path();
    if (!fs::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
    if (fs::exists(target, ec) ? access(target.c_str(), W_OK) != 0 : access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

// The settings from --settings, else from STAGE_SETTINGS; null (reported) when they cannot
// be used: a file that does not read or parse, or a value of the wrong kind or range.
std::shared_ptr<const platform::Settings> loadSettings(const std::string& option) {
    std::string path = option;
    if (path.empty()) {
        const char* variable = std::getenv(platform::Settings::kPathVariable);
        if (variable == nullptr || *variable == '\0') return std::make_shared<const platform::Settings>();
        path = variable;
    }
    const fs::path file = absoluteNormal(path);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        failure("settings file " + path + " not found");
        return nullptr;
    }
    std::string problem;
    auto settings = platform::Settings::read(file, problem);
    if (!settings) {
        failure("settings: " + problem);
        return nullptr;
    }
    const std::vector<std::string> problems = platform::checkSettings(*settings, stageSettingRules());
    for (const std::string& each : problems)
        failure("settings: " + path + ": " + each);
    return problems.empty() ? settings : nullptr;
}

// The longest the end of a run waits for the SDK's background work (its start, installs,
// requests), in real time.
constexpr auto kSdkWorkEndSeconds = 10.0;

// The SDK's start thread and the work it set going end before the program does: no frame
// runs meanwhile, so a run's frames are still the ones asked for.
void finishSdkWork(MainCanvas& canvas) {
    canvas.stopAnimation();
    KxIOSAPI::waitForInitThread();
    KXMoveUserController::waitUntilDone();
    platform::RunLoop::main().runUntil([] { return platform::OutsideWork::inFlight() == 0; },
                                       platform::fromSeconds(kSdkWorkEndSeconds));
}

// An orderly end: the SDK's work ends, alerts are shown no more, the loader thread is joined
// (with the shell) and the game view and its GL context go, so that no frame is still being drawn
// by the GL driver's threads when the sanitizer build's leak check stops and scans every thread at
// exit.
void endRun(std::unique_ptr<StageApplication> shell) {
    finishSdkWork(shell->canvas());
    platform::ui::Application::shared().setAlertHost(nullptr);
    shell.reset();
    PageRunner::resetMachine();
    BaseView::resetClassState();
}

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
            if (!endsWithPng(options.screenshot)) return usageError("--screenshot needs a file name ending in .png");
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
    if (options.frames == 0 && !options.screenshot.empty())
        return usageError("--frames 0 runs no frame, so there is no frame for --screenshot to capture");
    return std::nullopt;
}

int runStage(int argc, char** argv) {
    Options options;
    if (auto status = parse(argc, argv, options)) return *status;

    auto settings = loadSettings(options.settings);
    if (!settings) return 1;
    platform::Settings::setCurrent(settings);

    std::error_code ec;
    const fs::path root = absoluteNormal(options.bundle);
    if (!fs::exists(root, ec)) return failure("bundle folder " + options.bundle + " not found");
    if (!fs::is_directory(root, ec)) return failure("the bundle " + options.bundle + " is a file, not a folder");
    auto page = LocalPageLoader::pagePath(root, GameMain::kEntryClass);
    if (!page || !fs::is_regular_file(*page, ec)) {
        return failure("the bundle " + options.bundle + " has no " + GameMain::kEntryClass + " page");
    }
    const fs::path screenshot = options.screenshot.empty() ? fs::path() : absoluteNormal(options.screenshot);
    if (!screenshot.empty()) {
        if (std::string problem = screenshotPlaceProblem(screenshot); !problem.empty())
            return failure("cannot write the screenshot " + options.screenshot + ": " + problem);
    }

    std::optional<fs::path> home = options.home.empty() ? platform::UserDefaults::environmentHome()
                                                        : std::optional<fs::path>(options.home);
    if (!home) return failure("no home folder: set STAGE_HOME, XDG_DATA_HOME or HOME, or give --home");
    home = absoluteNormal(*home);
    fs::create_directories(*home / "Documents", ec);
    if (ec) return failure("cannot make the home folder " + home->string() + " (" + ec.message() + ")");
    platform::UserDefaults::setStandardHome(*home);

    OrvelAPI::setBundleRoot(root);
    PageRunner::setBundleRoot(root);
    // The SDK's parts are joined before the game's scripts can reach it. Its start (the game's
    // initialise call) installs the bundle's default UI package into the home, or checks the
    // installed one and applies a waiting update. Its log lines go to its log files, and to the
    // console only when the settings ask for it.
    sdk::setBundleDirectory(root);
    KXLogController::setConsoleEcho(settings->getBool("sdk.log.console", false));
    KXSdkAssembly::install();
    Texture2D::setBundleDirectory(root.string());
    try {
        registerScriptApi();
    } catch (const std::logic_error& e) {
        std::fprintf(stderr, "stage: %s\n", e.what());
        return 1;
    }

    const std::string display = platform::SdlWindow::namedDisplay();
    if (!options.headless && display.empty()) {
        platform::Console::log("stage: no display; running headless");
        options.headless = true;
    }
    // A window on a desktop opens web addresses in the desktop's browser; headless runs open none.
    if (!options.headless) platform::ui::DesktopUrlOpener::install();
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
        // A display was named: the run shows its window there or does not run at all.
        std::string problem;
        window = platform::SdlWindow::open("stage", screen.width(), screen.height(),
                                           BaseView::getCurContentScaleFactor(), &problem);
        if (!window) {
            failure("cannot open a window on " + display + " (" + problem +
                    "); the run stops (--headless runs without one)");
            endRun(std::move(shell));
            return 1;
        }
        // Pages copy to and paste from the desktop's clipboard.
        platform::ui::SdlClipboard::install();
    }
    long frames = options.frames.value_or(options.headless ? kDefaultHeadlessFrames : -1);
    // Headless the loader works in steps between frames, so a run's frames do not depend on
    // the machine's load.
    ResManager::setStepped(options.headless);

    // Alerts and overlays are drawn over the game's frame in what is shown.
    platform::ui::Application::shared().setAlertHost(
        std::make_shared<platform::ui::ScreenAlertHost>(shell->window().frame()));
    platform::ui::ScreenCompositor compositor(canvas.weak_from_this());
    platform::FrameCapture capture;
    const bool capturing = window || !screenshot.empty();
    const double pixelsPerPoint = BaseView::getCurContentScaleFactor();
    // Views drawn at the screen's sharpness (the SDK's pages) draw at the game's scale, shown or not.
    platform::ui::setShownScale(pixelsPerPoint);
    if (capturing) {
        canvas.setPresentHook([&](const platform::ScreenFramebuffer& presented) {
            capture.capture(compositor.compose(presented, pixelsPerPoint));
            if (window) window->show(capture);
        });
    }
    WindowToApplication events(shell->delegate());
    // An entry page that gives no class ends the run after the frame that tried it.
    auto entryPageFailed = [] {
        const PageRunner* entry = GameMain::entryClass();
        return entry != nullptr && entry->isEmpty();
    };
    shell->run(frames, [&] { return !entryPageFailed() && (!window || window->pumpEvents(events)); });

    int status = 0;
    if (entryPageFailed()) {
        failure(std::string("the entry page ") + GameMain::kEntryClass + " of " + options.bundle +
                " cannot be loaded; the run stops");
        status = 1;
    } else if (!screenshot.empty()) {  // Nothing presented: the screen as it stands.
        if (capture.empty()) capture.capture(compositor.compose(screen, pixelsPerPoint));
        if (capture.writePng(screenshot)) {
            std::fprintf(stderr, "stage: screenshot written to %s\n", screenshot.c_str());
        } else {
            status = 1;
        }
    }
    canvas.setPresentHook({});
    endRun(std::move(shell));
    window.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The libraries' settings of the environment go first, while this is the only thread: the
    // environment may not change beside threads that read it.
    platform::audio::SoundEngine::prepareProcess();
    platform::web::WpeEngine::prepareProcess();
    try {
        return runStage(argc, argv);
    } catch (const std::exception& e) {
        failure(std::string("the run stops: ") + e.what());
    } catch (...) {
        failure("the run stops: an unknown exception");
    }
    // Other threads (the loader, the SDK's) may still be at work: the process ends here,
    // without the destructors they could be using.
    platform::exitProcess(1);
}
