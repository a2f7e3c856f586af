// The stage executable end to end: options, headless runs with screenshots, a window on a
// private X display, and refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

#include "platform/gfx/PictureDecoder.h"
#include "tests/classes/engine/graphics/PngWriter.h"
#include "tests/fixtures/FakeSdkServer.h"
#include "tests/fixtures/XvfbDisplay.h"
#include "tests/fixtures/ZipBuilder.h"
#include "tests/platform/foundation/HostileFiles.h"
#include "tests/platform/gfx/PictureWriters.h"
#include "tools/packparams/PackagedParams.h"
#include "tools/resbuild/ResFileBuilder.h"

namespace {

namespace fs = std::filesystem;

struct StageRun {
    int status = -1;
    std::string out, err;
};

// A line of a run's output (standard output and error together, in the order written) and
// when it came, in seconds of real time from the start.
struct TimedLine {
    double at;
    std::string text;
};

struct TimedRun {
    int status = -1;
    std::vector<TimedLine> lines;

    // The lines, each after its time.
    std::string text() const {
        std::string all;
        char at[32];
        for (const TimedLine& line : lines) {
            std::snprintf(at, sizeof at, "%8.3f ", line.at);
            all += at + line.text + "\n";
        }
        return all;
    }
    // The first line at or after `from` holding `part`; lines.size() when none does.
    size_t find(const std::string& part, size_t from = 0) const {
        while (from < lines.size() && lines[from].text.find(part) == std::string::npos)
            ++from;
        return from;
    }
};

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class StageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("stage-app-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs stage with the arguments (already quoted where needed) and the environment prefix.
    StageRun stage(const std::string& args,
                   const std::string& environment = "env -u DISPLAY -u WAYLAND_DISPLAY") {
        const fs::path out = dir / "out.txt", err = dir / "err.txt";
        const std::string command = environment + " " + STAGE_EXECUTABLE + " --home '" +
                                    (dir / "home").string() + "' " + args + " >'" + out.string() + "' 2>'" +
                                    err.string() + "'";
        StageRun run;
        const int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = slurp(out);
        run.err = slurp(err);
        return run;
    }

    // Runs stage headless as stage() does, taking each line of its output as it comes.
    TimedRun stageTimed(const std::string& args) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(STAGE_EXECUTABLE) +
                                    " --home '" + (dir / "home").string() + "' " + args + " 2>&1";
        TimedRun run;
        const auto start = std::chrono::steady_clock::now();
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        std::string line;
        for (int c; (c = std::fgetc(pipe)) != EOF;) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            const std::chrono::duration<double> at = std::chrono::steady_clock::now() - start;
            run.lines.push_back({at.count(), std::move(line)});
            line.clear();
        }
        const int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return run;
    }

    // A copy of the bundle whose pages ask for 10 (missing), 11 (a folder: cannot be read),
    // 12 (damaged), animation 13, whose only part is the missing picture 14, and 15 (a picture).
    fs::path damagedBundle() {
        const fs::path bundle = dir / "bundle";
        fs::copy(STAGE_BROKENRES_BUNDLE, bundle, fs::copy_options::recursive);
        fs::create_directories(bundle / "data" / "11.dat");
        std::ofstream(bundle / "data" / "12.dat", std::ios::binary) << std::string("\x00\x0c\x01\x00", 4);
        const auto animation = resbuild::animationFile(13, 100, {{8, 8, 0, 0, {{{14, 0, 0}}}}});
        std::ofstream(bundle / "data" / "13.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(animation.data()), static_cast<std::streamsize>(animation.size()));
        fs::copy_file(fs::path(STAGE_DEMO_BUNDLE) / "data" / "1.dat", bundle / "data" / "15.dat");
        return bundle;
    }

    // A copy of the demo bundle whose UI project holds the file (a path inside the project) as a
    // link to a file outside the bundle with the text, run headless for 300 frames with the SDK
    // answered by the fake SDK server; the screenshot goes to shot.
    StageRun runDemoWithALinkOut(const std::string& inProject, const std::string& text,
                                 const fs::path& shot) {
        const fs::path bundle = dir / "bundle",
                       outside = dir / ("outside-" + fs::path(inProject).filename().string());
        fs::copy(STAGE_DEMO_BUNDLE, bundle, fs::copy_options::recursive);
        const fs::path linked = bundle / "kxgame/ui/demo" / inProject;
        EXPECT_TRUE(fs::remove(linked));
        fs::create_symlink(outside, linked);
        std::ofstream(outside) << text;
        const std::unique_ptr<fixtures::FakeSdkServer> server = startDemoServer();
        return server ? runDemoBundle(bundle, shot) : StageRun{};
    }

    // The fake SDK server with the demo's keys, started, and the demo's SDK settings pointed at
    // it in dir/settings.json; null (a failure) when it cannot start.
    std::unique_ptr<fixtures::FakeSdkServer> startDemoServer() {
        std::string settings = slurp(STAGE_DEMO_SDK_SETTINGS);
        const std::optional<fixtures::SdkCipherKeys> keys =
            fixtures::SdkCipherKeys::fromSettings(nlohmann::json::parse(settings));
        if (!keys) {
            ADD_FAILURE() << "no cipher keys in the demo's SDK settings";
            return nullptr;
        }
        auto server = std::make_unique<fixtures::FakeSdkServer>(*keys);
        if (!server->start()) {
            ADD_FAILURE() << "the fake SDK server did not start";
            return nullptr;
        }
        for (size_t at; (at = settings.find("@SDK_SERVER@")) != std::string::npos;)
            settings.replace(at, std::string_view("@SDK_SERVER@").size(), server->url(""));
        std::ofstream(dir / "settings.json") << settings;
        return server;
    }

    // The bundle run headless for the frames with the settings of startDemoServer; the
    // screenshot goes to shot.
    StageRun runDemoBundle(const fs::path& bundle, const fs::path& shot, int frames = 300) {
        return stage("--bundle '" + bundle.string() + "' --settings '" + (dir / "settings.json").string() +
                     "' --headless --frames " + std::to_string(frames) + " --screenshot '" + shot.string() +
                     "'");
    }

    fs::path dir;
};

TEST_F(StageTest, HeadlessFramesWriteAScreenshotOfTheScreenSize) {
    const fs::path shot = dir / "f.png";
    const StageRun run = stage("--frames 3 --headless --screenshot '" + shot.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("stage demo: init"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 3"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("frame 4"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(shot.string()), std::string::npos) << run.err;  // the path is printed
    auto picture = platform::decodePictureFile(shot.string());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 720);
    EXPECT_EQ(picture->height, 480);
    bool shows = false;
    for (size_t i = 0; i + 3 < picture->rgba.size() && !shows; i += 4) {
        shows = picture->rgba[i] != 0 || picture->rgba[i + 1] != 0 || picture->rgba[i + 2] != 0;
    }
    EXPECT_TRUE(shows) << "the screenshot is all black";
    EXPECT_TRUE(fs::is_directory(dir / "home" / "Documents"));
}

TEST_F(StageTest, TheFirstStartInstallsTheDefaultUiPackageAndLaterStartsKeepIt) {
    const fs::path page = dir / "home/Documents/kxgame/ui/demo/main/index.html";
    ASSERT_EQ(stage("--frames 1 --headless").status, 0);
    ASSERT_TRUE(fs::is_regular_file(page));
    EXPECT_TRUE(fs::is_regular_file(dir / "home/Documents/kxgame/ui/demo/conf/client_api.json"));
    // A changed page fails the check at the next start, which installs the bundle's copy again.
    std::ofstream(page, std::ios::app) << "changed";
    ASSERT_EQ(stage("--frames 1 --headless").status, 0);
    std::ifstream in(page);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("changed"), std::string::npos);
}

// Magenta pixels of a screenshot, the colour the outside files paint.
size_t magentaPixels(const fs::path& shot) {
    auto picture = platform::decodePictureFile(shot.string());
    EXPECT_TRUE(picture) << shot;
    size_t pixels = 0;
    for (size_t i = 0; picture && i + 3 < picture->rgba.size(); i += 4)
        pixels += picture->rgba[i] > 200 && picture->rgba[i + 1] < 60 && picture->rgba[i + 2] > 200;
    return pixels;
}

// A bundle whose UI project holds its login page as a link to a page outside the bundle: the
// tree is not installed and the page is not shown either (one line says why), while the SDK,
// answered by the fake SDK server, goes on as without the page and the run ends as usual.
TEST_F(StageTest, ALoginPageLinkedFromOutsideTheBundleIsNeverShown) {
    const fs::path shot = dir / "shot.png";
    const StageRun run =
        runDemoWithALinkOut("account/login.html",
                            "<html><body style=\"margin:0;background:#ff00ff\">outside</body></html>", shot);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("frame 300"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("=====> loginKX"), std::string::npos) << "the game asked for its login page\n"
                                                                 << run.err;
    EXPECT_EQ(count(run.err,
                    "ui package: the bundle's project demo is not installed: account/login.html is a "
                    "symbolic link"),
              1u)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "home/Documents/kxgame/ui/demo"));
    EXPECT_EQ(magentaPixels(shot), 0u) << "the outside page shows";
}

// The demo's login page, the run's first page, starts the web engine and its processes; nothing of
// the program uses the desktop's accessibility bus, so no line about one comes where there is none
// (no session bus and no address given, as on a server).
TEST_F(StageTest, TheFirstPageOpensWithoutALineAboutTheAccessibilityBus) {
    const std::unique_ptr<fixtures::FakeSdkServer> server = startDemoServer();
    ASSERT_TRUE(server);
    nlohmann::json settings = nlohmann::json::parse(slurp(dir / "settings.json"));
    settings["sdk"]["log"] = {{"console", true}};
    std::ofstream(dir / "settings.json") << settings.dump();
    const StageRun run = stage("--settings '" + (dir / "settings.json").string() + "' --headless --frames 300",
                               "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS "
                               "-u AT_SPI_BUS_ADDRESS -u WEBKIT_A11Y_BUS_ADDRESS");
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t loaded = run.err.find("URL变化:file://");
    ASSERT_NE(loaded, std::string::npos) << "no page was loaded\n" << run.err;
    EXPECT_NE(run.err.find("/account/login.html", loaded), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("accessibility bus"), std::string::npos) << run.err;
}

// On a machine without a sound device the sound library's own complaint is kept off standard
// error: stage's one line says it. (With a device there is nothing to say and nothing to check.)
TEST_F(StageTest, WithoutASoundDeviceOnlyStagesOwnLineSaysSo) {
    const StageRun run = stage("--headless --frames 5",
                               "env -u DISPLAY -u WAYLAND_DISPLAY -u ALSOFT_LOGLEVEL ALSOFT_DRIVERS=alsa");
    ASSERT_EQ(run.status, 0) << run.err;
    if (run.err.find("sound: no audio device; sound is silent\n") == std::string::npos)
        GTEST_SKIP() << "the demo opened a sound device here:\n" << run.err;
    EXPECT_EQ(run.err.find("AL lib"), std::string::npos) << run.err;
}

// The same tree whose login page is its own but whose script "account/sdk.js" is a link to a
// script outside the bundle (which would paint the page magenta, with the page's bridge at its
// hand): no page of the tree that the installation refused is loaded, so the outside script
// never runs; the SDK goes on as without the login page and the run ends as usual.
TEST_F(StageTest, AScriptLinkedFromOutsideTheBundleNeverRunsInItsPages) {
    const fs::path shot = dir / "shot.png";
    const StageRun run = runDemoWithALinkOut("account/sdk.js",
                                             "document.documentElement.style.background = '#ff00ff';\n"
                                             "document.addEventListener('DOMContentLoaded', function () {\n"
                                             "    document.body.style.background = '#ff00ff';\n"
                                             "});\n",
                                             shot);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("frame 300"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("=====> loginKX"), std::string::npos) << "the game asked for its login page\n"
                                                                 << run.err;
    EXPECT_EQ(
        count(run.err,
              "ui package: the bundle's project demo is not installed: account/sdk.js is a symbolic link"),
        1u)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "home/Documents/kxgame/ui/demo"));
    EXPECT_EQ(magentaPixels(shot), 0u) << "the outside script ran in the login page";
}

// Links in a bundle's UI project, the demo's login page in it filling in the server's account,
// submitting it and painting itself magenta as it loads. Links that stay inside the tree (to
// a file of another folder, to a file by its absolute path, to a folder) are followed: the
// project is installed, its copy holding what each names as regular files and folders, and the
// page logs in through its bridge. A link that leads out of the tree, or nowhere, or back to a
// folder that holds it, leaves the project uninstalled with one line: no page of it shows, so
// nothing is sent from it and the game is not logged in.
TEST_F(StageTest, LinksThatStayInsideTheBundlesUiTreeAreTheFilesTheyName) {
    const fs::path bundle = dir / "bundle", project = bundle / "kxgame/ui/demo", outside = dir / "outside";
    const fs::path installed = dir / "home/Documents/kxgame/ui/demo";
    // Moves the project's entry elsewhere (made outside when `to` is absolute) and links it from its
    // place: by the path given, else by its new absolute path.
    auto moveAndLink = [&](const char* entry, const fs::path& to, const fs::path& link = {}) {
        const fs::path moved = to.is_absolute() ? to : project / to;
        fs::create_directories(moved.parent_path());
        fs::rename(project / entry, moved);
        fs::create_symlink(link.empty() ? moved : link, project / entry);
    };
    struct Case {
        const char* label;
        std::function<void()> plant;
        const char* linked;   // the link, inside the project
        const char* refusal;  // "" when the project is installed
    };
    const std::vector<Case> cases = {
        {"a relative link to a script in another folder",
         [&] { moveAndLink("account/sdk.js", "lib/sdk.js", "../lib/sdk.js"); }, "account/sdk.js", ""},
        {"an absolute link to the login page elsewhere in the tree",
         [&] { moveAndLink("account/login.html", "pages/login.html"); }, "account/login.html", ""},
        {"a link to a folder of the tree", [&] { moveAndLink("account", "account-pages", "account-pages"); },
         "account", ""},
        {"a relative link to a script outside the tree",
         [&] { moveAndLink("account/sdk.js", outside / "sdk.js", "../../../../../outside/sdk.js"); },
         "account/sdk.js", "account/sdk.js is a symbolic link"},
        {"a link to a folder outside the tree", [&] { moveAndLink("account", outside / "account"); },
         "account", "account is a symbolic link"},
        {"a link to nothing",
         [&] {
             fs::remove(project / "account/sdk.js");
             fs::create_symlink("missing.js", project / "account/sdk.js");
         },
         "account/sdk.js", "account/sdk.js is a symbolic link"},
        {"a link to a folder that holds it",
         [&] { fs::create_directory_symlink("..", project / "account/up"); }, "account/up",
         "account/up is a symbolic link to a folder that holds it"},
    };
    const std::string autoLogin =
        "<script>\n"
        "document.documentElement.style.background = '#ff00ff';\n"
        "document.body.style.background = '#ff00ff';\n"
        "document.getElementById('account').value = 'demo';\n"
        "document.getElementById('password').value = 'demo1234';\n"
        "document.getElementById('form').requestSubmit();\n"
        "</script>\n</body>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const fs::path& made : {bundle, outside, dir / "home"})
            fs::remove_all(made);
        fs::copy(STAGE_DEMO_BUNDLE, bundle, fs::copy_options::recursive);
        std::string page = slurp(project / "account/login.html");
        page.replace(page.rfind("</body>"), 7, autoLogin);
        std::ofstream(project / "account/login.html") << page;
        c.plant();
        ASSERT_TRUE(fs::is_symlink(project / c.linked));

        const std::unique_ptr<fixtures::FakeSdkServer> server = startDemoServer();
        ASSERT_TRUE(server);
        server->addAccount("demo", "demo1234", "2001", "demo");
        // While an SDK page is up frames keep to real time: a page that logs in has 15 seconds for
        // it, enough for a busy machine, after which it has closed and frames run as fast as they
        // can; a refused page stays up, missing, and 5 seconds show that nothing comes of it.
        const bool refused = *c.refusal != '\0';
        const int frames = refused ? 300 : 900;
        const fs::path shot = dir / "shot.png";
        const StageRun run = runDemoBundle(bundle, shot, frames);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("frame " + std::to_string(frames)), std::string::npos) << run.out;
        if (!refused) {
            EXPECT_EQ(run.err.find("ui package: "), std::string::npos) << run.err;
            EXPECT_EQ(server->envelopes("kxid.user.login").size(), 1u) << run.err;
            EXPECT_NE(run.out.find("SDK: logged in"), std::string::npos) << run.out;
            // The copy holds what the link names, as what it is.
            const fs::file_type type = fs::status(project / c.linked).type();
            EXPECT_EQ(fs::symlink_status(installed / c.linked).type(), type);
            if (type == fs::file_type::regular)
                EXPECT_EQ(slurp(installed / c.linked), slurp(project / c.linked));
            else
                EXPECT_EQ(slurp(installed / c.linked / "login.html"),
                          slurp(project / c.linked / "login.html"));
        } else {
            EXPECT_EQ(count(run.err, std::string("ui package: the bundle's project demo is not installed: ") +
                                         c.refusal + "\n"),
                      1u)
                << run.err;
            EXPECT_FALSE(fs::exists(installed));
            EXPECT_TRUE(server->envelopes("kxid.user.login").empty());
            EXPECT_EQ(run.out.find("SDK: logged in"), std::string::npos) << run.out;
            EXPECT_EQ(magentaPixels(shot), 0u) << "a page of the project shows";
        }
    }
}

// Two busy loops for the object's life (at most two minutes).
class BusyLoad {
  public:
    explicit BusyLoad(const fs::path& pidFile) : pidFile_(pidFile) {
        const std::string command = "for i in 1 2; do timeout 120 sh -c 'while :; do :; done' "
                                    ">/dev/null 2>&1 & echo $! >>'" + pidFile_.string() + "'; done";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ~BusyLoad() { std::system(("kill $(cat '" + pidFile_.string() + "') 2>/dev/null").c_str()); }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

  private:
    fs::path pidFile_;
};

TEST_F(StageTest, TwoHeadlessRunsGiveTheSameFramesWhateverTheLoad) {
    // The demo, and a bundle whose page waits for resources and asks for one without waiting.
    const std::string damaged = "--bundle '" + damagedBundle().string() + "' ";
    for (const std::string& bundle : {std::string(), damaged}) {
        SCOPED_TRACE(bundle.empty() ? "the demo" : damaged);
        const fs::path idle = dir / "idle.png", busy = dir / "busy.png";
        // Both runs start from the same stored state: the demo counts its runs in its home.
        fs::remove_all(dir / "home");
        const StageRun first = stage(bundle + "--headless --frames 200 --screenshot '" + idle.string() + "'");
        ASSERT_EQ(first.status, 0) << first.err;
        StageRun second;
        {
            // The second run shares the machine with busy loops and rasterises on one thread.
            BusyLoad load(dir / "load.pids");
            fs::remove_all(dir / "home");
            second = stage(bundle + "--headless --frames 200 --screenshot '" + busy.string() + "'",
                           "env -u DISPLAY -u WAYLAND_DISPLAY LP_NUM_THREADS=0");
        }
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(first.out, second.out);
        const std::string idlePicture = slurp(idle), busyPicture = slurp(busy);
        ASSERT_FALSE(idlePicture.empty());
        EXPECT_TRUE(idlePicture == busyPicture) << "the screenshots differ";
    }
}

TEST_F(StageTest, TheDeviceProfileSetsTheScreen) {
    const fs::path settings = dir / "settings.json";
    std::ofstream(settings) << R"({"device": {"idiom": "pad", "screen": {"scale": 2}}})";
    const fs::path shot = dir / "pad.png";
    const StageRun run =
        stage("--settings '" + settings.string() + "' --frames 1 --screenshot '" + shot.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("no display; running headless"), std::string::npos) << run.err;
    auto picture = platform::decodePictureFile(shot.string());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 1024);
    EXPECT_EQ(picture->height, 768);
}

TEST_F(StageTest, InAWindowOnAnXDisplay) {
    fixtures::XvfbDisplay display;
    if (!display.running()) GTEST_SKIP() << "no X display for the window: " << display.problem();
    const fs::path shot = dir / "window.png";
    const StageRun run =
        stage("--frames 60 --screenshot '" + shot.string() + "'", "env DISPLAY=" + display.name());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("headless"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("frame 60,"), std::string::npos) << run.out;
    EXPECT_TRUE(platform::decodePictureFile(shot.string()));
}

// An X display no server answers: its number is far above those X servers take, and neither a
// socket file nor an abstract socket of its name is there.
std::string unansweredDisplay() {
    const std::string sockets = slurp("/proc/net/unix");
    for (int number = 60000 + getpid() % 1000;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!fs::exists(socket) && sockets.find(socket + "\n") == std::string::npos)
            return ":" + std::to_string(number);
    }
}

// A display that is named but cannot be reached gives no window nobody sees: the run names the
// display and the window library's reason, runs no frame and fails.
TEST_F(StageTest, ADisplayNoServerAnswersIsNamedAndTheRunFails) {
    const std::string display = unansweredDisplay();
    const StageRun run = stage("--frames 30", "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("stage: cannot open a window on the X display " + display + " ("),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("running headless"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("frame "), std::string::npos) << run.out;
}

TEST_F(StageTest, ResourcesThatNeverArriveEndTheirWaitsWithOneReportEach) {
    const fs::path bundle = damagedBundle();
    const StageRun run = stage("--bundle '" + bundle.string() + "' --frames 180",
                               "env -u DISPLAY -u WAYLAND_DISPLAY timeout 300");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* answer : {"waited for 10: width 0", "waited for 11: width 0", "waited for 12: width 0",
                               "sprite 13: 0", "frame 2: 15 arrived", "frame 180"}) {
        EXPECT_NE(run.out.find(answer), std::string::npos) << answer << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("exists"), std::string::npos) << run.out;
    // One report per resource however often it is asked for, and one end of wait each.
    const std::vector<std::string> reports = {
        "resource 10: data/10.dat is not in the bundle", "resource 11: data/11.dat cannot be read",
        "resource 12: body of kind 1 is damaged",      "resource 14: data/14.dat is not in the bundle",
        "主线程载入资源超时：10",                        "主线程载入资源超时：11",
        "主线程载入资源超时：12",                        "主线程载入资源超时：14"};
    for (const std::string& report : reports)
        EXPECT_EQ(count(run.err, report), 1u) << report << "\n" << run.err;
}

// JPEG and GIF bytes draw in stage as it runs, its decoders' libraries loaded when the first
// such picture arrives; bytes cut short and a GIF claiming a huge screen give the message
// and an image of size 0.
TEST_F(StageTest, PicturesFromJpegAndGifBytesDraw) {
    const fs::path bundle = dir / "bundle";
    fs::copy(STAGE_PICTURES_BUNDLE, bundle, fs::copy_options::recursive);
    fs::create_directories(bundle / "pics");
    const auto photo = fixtures::encodeJpegRgb(32, 32, fixtures::quadrantPixels(32, 32));
    const std::vector<uint8_t>& palette = fixtures::kFourColours;
    const fixtures::GifFrame clear{0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, {}, 3, false};
    fixtures::writeFile((bundle / "pics" / "photo.jpg").string(), photo);
    fixtures::writeFile((bundle / "pics" / "clear.gif").string(),
                        fixtures::encodeGif({4, 2, palette, {clear}}));
    fixtures::writeFile(
        (bundle / "pics" / "cut.jpg").string(),
        std::vector<uint8_t>(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(photo.size() / 2)));
    fixtures::writeFile((bundle / "pics" / "bomb.gif").string(),
                        fixtures::encodeGif({65535, 65535, palette, {clear}}));
    const fs::path shot = dir / "pictures.png";
    const StageRun run =
        stage("--bundle '" + bundle.string() + "' --frames 1 --screenshot '" + shot.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* size : {"photo.jpg: 32 x 32", "clear.gif: 4 x 2", "cut.jpg: 0 x 0", "bomb.gif: 0 x 0"})
        EXPECT_NE(run.out.find(size), std::string::npos) << size << "\n" << run.out;
    EXPECT_EQ(count(run.err, "字节流构建图片错误！"), 2u) << run.err;

    auto picture = platform::decodePictureFile(shot.string());
    ASSERT_TRUE(picture);
    auto pixel = [&](int x, int y) {
        const size_t at = (static_cast<size_t>(y) * picture->width + x) * 4;
        return std::array<int, 3>{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2]};
    };
    auto near = [](std::array<int, 3> actual, std::array<int, 3> expected) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(actual[c] - expected[c]) > 24) return false;
        return true;
    };
    EXPECT_TRUE(near(pixel(8, 8), {255, 0, 0}));
    EXPECT_TRUE(near(pixel(24, 8), {0, 255, 0}));
    EXPECT_TRUE(near(pixel(8, 24), {0, 0, 255}));
    EXPECT_TRUE(near(pixel(24, 24), {255, 255, 255}));
    EXPECT_TRUE(near(pixel(100, 0), {255, 0, 0}));       // the GIF's first colour
    EXPECT_TRUE(near(pixel(103, 0), {128, 128, 128}));   // its transparent colour shows the ground
    EXPECT_TRUE(near(pixel(210, 10), {128, 128, 128}));  // the refused pictures draw nothing
}

// append of a char as a statement, the concatenation of a boolean and the static String.join
// and String.copyValueOf (100,000 rounds of them each frame) call methods the engine does not
// implement: init and every frame go on past them, each static call leaves null and nothing
// else, and the binding names each method once.
TEST_F(StageTest, CallsOfUnimplementedStringMethodsLetInitAndEveryFrameGoOn) {
    const StageRun run = stage("--bundle '" STAGE_UNBOUNDCALLS_BUNDLE "' --frames 3 --headless");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = "init: init ab\ninit end\n";
    for (int frame = 1; frame <= 3; ++frame) {
        const std::string n = std::to_string(frame);
        expected += "run " + n + ": run ab\nrun " + n + " static: 200000\nrun " + n + " end\n";
    }
    EXPECT_EQ(run.out, expected) << run.err;
    for (const char* method :
         {"StringBuilder.append.(C)Ljava/lang/StringBuilder;",
          "StringBuilder.append.(Z)Ljava/lang/StringBuilder;",
          "String.join.(Ljava/lang/CharSequence;[Ljava/lang/CharSequence;)Ljava/lang/String;",
          "String.copyValueOf.([C)Ljava/lang/String;"}) {
        EXPECT_EQ(count(run.err, std::string("error:->设置方法索引编号错误 java/lang/") + method), 1u)
            << run.err;
    }
    EXPECT_EQ(run.err.find("underflow"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("overflow"), std::string::npos) << run.err;
}

TEST_F(StageTest, HelpAndMistakes) {
    const StageRun help = stage("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--bundle", "--home", "--settings", "--frames", "--headless", "--screenshot"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const fs::path aFile = dir / "a-file";
    std::ofstream(aFile) << "not a bundle";
    const fs::path badPage = dir / "bad-page";
    fs::create_directories(badPage / "scriptPages");
    std::ofstream(badPage / "scriptPages" / "PageMain.sc") << "not a script page";
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--frames -1", 2, "--frames needs a whole number"},
        {"--frames 3x", 2, "--frames needs a whole number"},
        {"--frames", 2, "--frames needs a number"},
        {"--bogus", 2, "unknown argument --bogus"},
        {"--screenshot shot.jpg", 2, "--screenshot needs a file name ending in .png"},
        {"--frames 0 --screenshot '" + (dir / "zero.png").string() + "'", 2, "no frame for --screenshot"},
        {"--bundle '" + (dir / "nowhere").string() + "' --frames 1", 1, "not found"},
        {"--bundle '" + aFile.string() + "' --frames 1", 1, "is a file, not a folder"},
        {"--bundle '" + dir.string() + "' --frames 1", 1, "has no scriptPages/PageMain page"},
        {"--bundle '" + badPage.string() + "' --frames 5", 1, "the entry page scriptPages/PageMain of"},
        {"--settings '" + (dir / "none.json").string() + "' --frames 1", 1, "settings file"},
        {"--frames 1 --headless --screenshot '" + (dir / "no" / "such" / "dir.png").string() + "'", 1,
         "cannot write the screenshot"},
        {"--frames 1 --headless --screenshot '" + dir.string() + "/.png'", 1, "it is a folder"},
    };
    fs::create_directories(dir / ".png");
    for (const Case& c : cases) {
        const StageRun run = stage(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
        // The one-line reason is the last thing said, after any usage text.
        const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
        EXPECT_NE(last.find(c.message), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out.find("frame 2"), std::string::npos) << c.args << "\n" << run.out;
    }
}

// What a hostile or unlucky hand puts where a run reads a whole file: each is refused at once
// with one line naming the file; the run goes on where that file is the player's own (kept
// aside) and stops with status 1 where it cannot start without it.
TEST_F(StageTest, HostileFilesNeitherHangTheRunNorEndItSilently) {
    const fs::path home = dir / "home";
    const fs::path bundle = dir / "bundle";
    const fs::path defaults = home / "Library/Preferences/user-defaults.cbor";
    const fs::path database = home / "Documents/kxgame.db";
    struct Case {
        const char* label;
        std::function<std::string()> setUp;  // gives the arguments of the run
        int status;
        std::string line;
        fs::path keptAside;  // empty: none
    };
    const std::vector<Case> cases = {
        {"an entry page over a script page's cap",
         [&] {
             fs::copy(STAGE_DEMO_BUNDLE, bundle, fs::copy_options::recursive);
             fs::resize_file(bundle / "scriptPages/PageMain.sc", (16 << 20) + 1);  // sparse: no disk used
             return "--bundle '" + bundle.string() + "' --frames 3";
         },
         1,
         (bundle / "scriptPages/PageMain.sc").string() + ": larger than 16777216 bytes",
         {}},
        {"a FIFO for the user defaults",
         [&] {
             fs::create_directories(defaults.parent_path());
             testing_support::makeFifo(defaults);
             return std::string("--frames 1");
         },
         0, defaults.string() + " is damaged (not a regular file); kept it as",
         fs::path(defaults.string() + ".damaged")},
        {"a FIFO for the settings",
         [&] {
             testing_support::makeFifo(dir / "settings.json");
             return "--settings '" + (dir / "settings.json").string() + "' --frames 1";
         },
         1,
         (dir / "settings.json").string() + ": not a regular file",
         {}},
        {"a malformed SDK database",
         [&] {
             fs::create_directories(database.parent_path());
             std::ofstream(database) << std::string(4096, 'x');
             return std::string("--frames 1");
         },
         0, database.string() + " is damaged (file is not a database); kept it as",
         fs::path(database.string() + ".damaged")},
        {"a FIFO for the SDK database",
         [&] {
             fs::create_directories(database.parent_path());
             testing_support::makeFifo(database);
             return std::string("--frames 1");
         },
         0,
         database.string() + ": not a regular file",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(home);
        fs::remove_all(bundle);
        fs::remove(dir / "settings.json");
        const StageRun run = stage(c.setUp(), "env -u DISPLAY -u WAYLAND_DISPLAY timeout 120");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(count(run.err, c.line), 1u) << run.err;
        if (!c.keptAside.empty()) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(c.keptAside))) << c.keptAside;
        }
        EXPECT_EQ(run.err.find("bad_alloc"), std::string::npos) << run.err;
    }
}

// Four processes started together on one fresh home, round after round: the SDK's database
// stays whole (each process has one connection to it and never opens the file otherwise).
// More rounds, on the release build: bench/homes.sh.
TEST_F(StageTest, FourProcessesStartedTogetherOnOneHomeKeepItsDatabaseWhole) {
    constexpr int kRounds = 6;
    const fs::path home = dir / "home";
    // The leak check at exit and the rasteriser's threads only slow the runs down here.
    const std::string one =
        "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 timeout 120 " +
        std::string(STAGE_EXECUTABLE) + " --home '" + home.string() + "' --frames 0 --headless";
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(home);
        fs::create_directories(home);
        std::string command = "cd '" + dir.string() + "' && for i in 1 2 3 4; do (" + one +
                              " >/dev/null 2>err$i.txt; echo $? >status$i.txt) & done; wait";
        ASSERT_EQ(std::system(command.c_str()), 0);
        for (int i = 1; i <= 4; ++i) {
            const std::string err = slurp(dir / ("err" + std::to_string(i) + ".txt"));
            EXPECT_EQ(slurp(dir / ("status" + std::to_string(i) + ".txt")), "0\n") << err;
            for (const char* fault : {"disk image is malformed", "is damaged", "could not write"})
                EXPECT_EQ(err.find(fault), std::string::npos) << err;
        }
        SQLite::Database database((home / "Documents/kxgame.db").string(), SQLite::OPEN_READONLY);
        ASSERT_EQ(database.execAndGet("PRAGMA integrity_check").getString(), "ok");
        if (HasFailure()) break;
    }
}

TEST_F(StageTest, UnusableSettingsStopTheRunNamingTheKeyNotTheValue) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {R"({"appstore": {"verifyUrlPrefix": s3cret})", "is not valid JSON (line 1, column 34)"},
        {R"(["s3cret"])", "does not hold a JSON object"},
        {R"({"appstore": {"verifyTimeoutSeconds": "s3cret"}})",
         R"("appstore.verifyTimeoutSeconds" must be a whole number from 1 to 86400)"},
        {R"({"appstore": {"verifyTimeoutSeconds": 0}})", R"("appstore.verifyTimeoutSeconds" must be)"},
        {R"({"appstore": {"verifyUrlPrefix": ["s3cret"]}})",
         R"("appstore.verifyUrlPrefix" must be a string)"},
        {R"({"device": {"screen": {"scale": 9}}})",
         R"("device.screen.scale" must be a number from 0.5 to 4)"},
        {R"({"device": "s3cret"})", R"("device" must be an object)"},
        {R"({"device": {"screen": [320, 480]}})", R"("device.screen" must be an object)"},
        {R"({"device": {"idiom": "s3cret"}})", R"("device.idiom" must be one of "phone", "pad")"},
        {R"({"device": {"screen": {"wdth": 320}}})", R"("device.screen.wdth" is not a setting)"},
        {R"({"rms": {"maxRecordIndex": -1}})",
         R"("rms.maxRecordIndex" must be a whole number from 0 to 2147483647)"},
    };
    const fs::path settings = dir / "settings.json";
    for (const Case& c : cases) {
        std::ofstream(settings) << c.text;
        for (bool fromEnvironment : {false, true}) {
            SCOPED_TRACE(c.text + (fromEnvironment ? " from STAGE_SETTINGS" : " from --settings"));
            const std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY";
            const StageRun run =
                fromEnvironment ? stage("--frames 1", environment + " STAGE_SETTINGS='" + settings.string() + "'")
                                : stage("--settings '" + settings.string() + "' --frames 1", environment);
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("frame 1"), std::string::npos) << run.out;
        }
    }
    // Right kinds in range run.
    std::ofstream(settings)
        << R"({"device": {"idiom": "phone", "screen": {"scale": 1}, "networkInterface": "eth0"},
                                  "appstore": {"verifyTimeoutSeconds": 30}, "rms": {"maxRecordIndex": 1048575}})";
    EXPECT_EQ(stage("--settings '" + settings.string() + "' --frames 1").status, 0);
}

// Runs with the SDK tests' keys and a fake SDK server on loopback (the settings file
// settingsOption() names).
class StageSdkTest : public StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        ASSERT_TRUE(server.start());
        nlohmann::json settings = testSettings;
        settings["sdk"]["server"] = {{"release", server.url("")}, {"test", server.url("/test")}};
        std::ofstream(dir / "settings.json") << settings.dump();
    }
    std::string settingsOption() const { return "--settings '" + (dir / "settings.json").string() + "'"; }

    const nlohmann::json testSettings = nlohmann::json::parse(slurp(STAGE_SDK_TEST_SETTINGS));
    fixtures::FakeSdkServer server{*fixtures::SdkCipherKeys::fromSettings(testSettings)};
};

// A bundle whose packaged parameters hold a GBK channel id, run on a home where an older
// build stored a GBK channel id: neither text is sent (the channel falls back to the one used
// without any), each run says once that the stored one is not UTF-8 and leaves it stored, and
// the SDK's requests go out while the run goes on to its last frame.
TEST_F(StageSdkTest, ChannelIdsThatAreNotUtf8NeitherStopTheSdkNorTheRun) {
    const std::string gbk = "\xC7\xFE\xB5\xC0";  // a channel's name in GBK
    const fs::path bundle = dir / "bundle";
    fs::copy(STAGE_DEMO_BUNDLE, bundle, fs::copy_options::recursive);
    std::string why;
    const auto cipher = packparams::CipherSettings::fromSettings(testSettings, why);
    ASSERT_TRUE(cipher) << why;
    std::ofstream(bundle / "KXGameConfig.ini")
        << *packparams::packagedParamsText({"channelId=" + gbk, "ex_lang=zh"}, *cipher);
    const fs::path defaults = dir / "home/Library/Preferences/user-defaults.cbor";
    fs::create_directories(defaults.parent_path());
    const std::vector<uint8_t> stored = nlohmann::json::to_cbor({{"KXChannelId", gbk}});
    std::ofstream(defaults, std::ios::binary)
        .write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const size_t before = server.envelopes("system.config").size();
        const StageRun run =
            stage("--bundle '" + bundle.string() + "' " + settingsOption() + " --frames 3 --headless",
                  "env -u DISPLAY -u WAYLAND_DISPLAY timeout 120");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("frame 3"), std::string::npos) << run.out;
        EXPECT_EQ(count(run.err, "\"KXChannelId\" is not UTF-8"), 1u) << run.err;
        const std::vector<fixtures::SdkEnvelope> sent = server.envelopes("system.config");
        ASSERT_EQ(sent.size(), before + 1) << run.err;
        EXPECT_EQ(sent.back().game["channelId"], "TQ_2");
        const std::string ex = sent.back().client.value("ex", "");
        EXPECT_TRUE(ex.ends_with("|lang:zh")) << ex;
        const nlohmann::json kept = nlohmann::json::from_cbor(slurp(defaults));
        EXPECT_EQ(kept.value("KXChannelId", std::string()), gbk);
    }
}

// A libcurl older than the HTTP client works with is said once, as the first request loads
// it; no request is sent, and the run goes on to its last frame.
TEST_F(StageSdkTest, ALibcurlTooOldIsSaidOnceAndNothingIsSent) {
    const StageRun run = stage(settingsOption() + " --frames 3 --headless",
                               "env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH='" +
                                   std::string(STAGE_OLD_LIBCURL_DIR) + "' timeout 120");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("frame 3"), std::string::npos) << run.out;
    EXPECT_EQ(count(run.err, "libcurl"), 1u) << run.err;
    EXPECT_EQ(count(run.err,
                    "http: libcurl 7.79.1 is older than 7.85.0, the oldest the HTTP client works with; "
                    "no request is sent\n"),
              1u)
        << run.err;
    EXPECT_TRUE(server.envelopes().empty());
}

// Pixels of the demo's floating button (orange) in its place on a screenshot: its 66 x 66
// box at the right edge, from 15 pixels below the top (the demo puts it at 10 % of the height).
size_t floatButtonPixels(const fs::path& shot) {
    auto picture = platform::decodePictureFile(shot.string());
    EXPECT_TRUE(picture) << shot;
    size_t pixels = 0;
    for (int y = 15; picture && y < 15 + 66; ++y) {
        for (int x = picture->width - 66; x < picture->width; ++x) {
            const uint8_t* p = &picture->rgba[(static_cast<size_t>(y) * picture->width + x) * 4];
            pixels += std::abs(p[0] - 240) < 16 && std::abs(p[1] - 120) < 16 && std::abs(p[2] - 40) < 16;
        }
    }
    return pixels;
}

// One home where the demo logs in by itself (its account remembered, with the password the
// server's history gives), named from the test's working directory in each way stage takes a
// home: by --home or the environment, absolute (the first run, which installs the UI package
// and logs in first) or relative, with the bundle, the settings and the screenshot named
// relatively too. Every run logs in and, ten seconds of game time on, once the welcome banner
// has gone, shows the floating button.
TEST_F(StageSdkTest, AHomeNamedRelativelyIsTheSameHomeAsNamedAbsolutely) {
    server.addAccount("2001", "pw2001", "2001", "demo");
    server.setHistory({{{"kxid", 2001}, {"password", "pw2001"}}});
    const fs::path cwd = dir / "cwd", home = cwd / "user/.local/share/stage";
    fs::create_directories(home / "Library/Preferences");
    const std::vector<uint8_t> defaults =
        nlohmann::json::to_cbor({{"kx_user_default_key_is_auto_login_sdk", true}});
    std::ofstream(home / "Library/Preferences/user-defaults.cbor", std::ios::binary)
        .write(reinterpret_cast<const char*>(defaults.data()), static_cast<std::streamsize>(defaults.size()));
    fs::copy_file(dir / "settings.json", cwd / "settings.json");
    const std::string bundle = fs::relative(STAGE_DEMO_BUNDLE, cwd).string();

    struct Case {
        std::string name, environment, args;
    };
    const std::string shot = " --screenshot shot.png";
    const std::vector<Case> cases = {
        {"absolute", "",
         "--home '" + home.string() + "' --bundle '" + std::string(STAGE_DEMO_BUNDLE) + "' --settings '" +
             (cwd / "settings.json").string() + "' --screenshot '" + (cwd / "shot.png").string() + "'"},
        {"--home h", "",
         "--home user/.local/share/stage --bundle " + bundle + " --settings settings.json" + shot},
        {"--home ./h/", "",
         "--home ./user/.local/share/stage/ --bundle ./" + bundle +
             "/ --settings ./settings.json --screenshot ./shot.png"},
        {"STAGE_HOME", "STAGE_HOME=user/.local/share/stage STAGE_SETTINGS=settings.json",
         "--bundle " + bundle + shot},
        {"XDG_DATA_HOME", "XDG_DATA_HOME=user/.local/share STAGE_SETTINGS=./settings.json",
         "--bundle " + bundle + shot},
        {"HOME", "HOME=user STAGE_SETTINGS=settings.json", "--bundle " + bundle + shot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(cwd / "shot.png");
        const std::string command = "cd '" + cwd.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY -u STAGE_HOME -u XDG_DATA_HOME "
                                    "-u STAGE_SETTINGS " +
                                    c.environment + " timeout 120 " + STAGE_EXECUTABLE + " " + c.args +
                                    " --headless --frames 600 >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        const std::string out = slurp(cwd / "out.txt"), err = slurp(cwd / "err.txt");
        ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << err;
        EXPECT_NE(out.find("SDK: logged in"), std::string::npos) << out;
        EXPECT_GT(floatButtonPixels(cwd / "shot.png"), 1000u) << "the floating button does not show";
    }
}

// The SDK's start finds version 2 of the login node on the server and fetches it before the
// login page comes up, so the page applies it as it appears and reloads once it is applied.
TEST_F(StageTest, AnUpdateAppliedAsTheLoginPageComesUpReloadsItWithinAFewFramesWhileFramesGoOn) {
    std::ifstream testSettings(STAGE_SDK_TEST_SETTINGS);
    nlohmann::json settings = nlohmann::json::parse(testSettings);
    const std::optional<fixtures::SdkCipherKeys> keys = fixtures::SdkCipherKeys::fromSettings(settings);
    ASSERT_TRUE(keys);
    fixtures::FakeSdkServer server(*keys);
    auto node = [](const char* name, const char* entry, int version, const char* file) {
        return nlohmann::json{
            {"nbr", name}, {"entry", entry}, {"ver", std::to_string(version)}, {"file", file}};
    };
    server.setUpdateMatch({{"projectNbr", "demo"},
                           {"nodes",
                            {node("main", "index.html", 1, ""), node("help", "index.html", 1, ""),
                             node("account", "login.html", 2, "account_v2.zip"),
                             node("pay", "index.html", 1, ""), node("user_center", "index.html", 1, "")}}});
    // Version 2 of the login page is all one colour.
    server.addPackage("account_v2.zip",
                      testing_support::zipBytes({{.name = "login.html",
                                                  .data = "<!DOCTYPE html><html style='background:#20c040'>"
                                                          "<body>version 2</body></html>"},
                                                 {.name = "node.json", .data = R"({"files": []})"}}));
    ASSERT_TRUE(server.start());
    settings["sdk"]["server"] = {{"release", server.url("")}, {"test", server.url("/test")}};
    settings["sdk"]["log"] = {{"console", true}};
    const fs::path settingsFile = dir / "settings.json", shot = dir / "page.png";
    std::ofstream(settingsFile) << settings.dump();

    constexpr int kFrames = 300;
    const TimedRun run = stageTimed("--bundle '" + std::string(STAGE_SDKPAGE_BUNDLE) + "' --settings '" +
                                    settingsFile.string() + "' --headless --frames " +
                                    std::to_string(kFrames) + " --screenshot '" + shot.string() + "'");
    ASSERT_EQ(run.status, 0) << run.text();
    // Every line that says a frame, with its frame's number.
    std::vector<std::pair<size_t, int>> frames;
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (run.lines[i].text.rfind("frame ", 0) == 0)
            frames.emplace_back(i, std::stoi(run.lines[i].text.substr(6)));
    }
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames)) << run.text();
    // The frame that had begun when a line came.
    auto frameAt = [&](size_t line) {
        int frame = 0;
        for (const auto& [at, number] : frames)
            if (at < line) frame = number;
        return frame;
    };
    // The page asks for itself again as soon as the apply has ended, and the engine's next
    // load is it. The apply is work the game's frames wait for, so the reload comes in the frame
    // the apply ended in, on any machine.
    const size_t applied = run.find("检查初始化_更新成功");
    ASSERT_LT(applied, run.lines.size()) << run.text();
    const size_t reloaded = run.find("reload after the UI update: file://", applied);
    ASSERT_LT(reloaded, run.lines.size()) << run.text();
    EXPECT_EQ(frameAt(reloaded), frameAt(applied)) << run.text();
    const size_t loaded = run.find("URL变化:file://", applied);
    ASSERT_LT(loaded, run.lines.size()) << run.text();
    EXPECT_NE(run.lines[loaded].text.find("/account/login.html"), std::string::npos)
        << run.lines[loaded].text;

    // The page shown at the end is version 2.
    const auto picture = platform::decodePictureFile(shot.string());
    ASSERT_TRUE(picture);
    const size_t centre =
        (static_cast<size_t>(picture->height / 2) * picture->width + picture->width / 2) * 4;
    const std::array<int, 3> seen{picture->rgba[centre], picture->rgba[centre + 1],
                                  picture->rgba[centre + 2]};
    const std::array<int, 3> green{0x20, 0xc0, 0x40};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(seen[c], green[c], 8) << "colour " << c;
}

TEST_F(StageTest, WithoutAHomeItSaysSoAndMakesNoFolder) {
    const fs::path cwd = dir / "cwd";
    fs::create_directories(cwd);
    const std::string command = "cd '" + cwd.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u STAGE_HOME -u XDG_DATA_HOME -u HOME " +
                                STAGE_EXECUTABLE + " --frames 1 2>'" + (dir / "err.txt").string() + "' >/dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_NE(slurp(dir / "err.txt").find("no home folder"), std::string::npos) << slurp(dir / "err.txt");
    EXPECT_TRUE(fs::is_empty(cwd));
}

}  // namespace
