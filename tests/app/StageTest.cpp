// The stage executable end to end: options, headless runs with screenshots, a window on a
// private X display, and refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classes/engine/graphics/PictureDecoder.h"
#include "tests/fixtures/XvfbDisplay.h"

namespace {

namespace fs = std::filesystem;

struct StageRun {
    int status = -1;
    std::string out, err;
};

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
        stage("--frames 5 --screenshot '" + shot.string() + "'", "env DISPLAY=" + display.name());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("headless"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("frame 5"), std::string::npos) << run.out;
    EXPECT_TRUE(platform::decodePictureFile(shot.string()));
}

TEST_F(StageTest, HelpAndMistakes) {
    const StageRun help = stage("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--bundle", "--home", "--settings", "--frames", "--headless", "--screenshot"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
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
        {"--bundle '" + (dir / "nowhere").string() + "' --frames 1", 1, "not found"},
        {"--bundle '" + dir.string() + "' --frames 1", 1, "has no scriptPages/PageMain page"},
        {"--settings '" + (dir / "none.json").string() + "' --frames 1", 1, "settings file"},
        {"--frames 0 --headless --screenshot '" + (dir / "no" / "such" / "dir.png").string() + "'", 1,
         "screenshot"},
    };
    for (const Case& c : cases) {
        const StageRun run = stage(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    }
}

}  // namespace
