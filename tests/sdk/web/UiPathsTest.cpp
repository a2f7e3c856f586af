// UI paths (bundle before installation, Documents after, the current project), file work of
// the package manager, colours from configuration text, and the update interval of a reply.
#include <gtest/gtest.h>

#include <fstream>

#include "sdk/core/KXResponeUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/web/KXColorUtil.h"
#include "sdk/web/KXFileManager.h"
#include "sdk/web/KXUiPaths.h"
#include "tests/sdk/SdkTestSupport.h"

namespace fs = std::filesystem;

namespace {

class UiPathsTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        sdk::setBundleDirectory(bundle.path());
        KXUiPaths::setSources({[this] { return installed; }, [] { return std::string("default_proj"); }});
    }
    void TearDown() override {
        KXUiPaths::setSources({});
        sdk::setUiProjectLocator(nullptr);
        sdk::setBundleDirectory({});
        SdkTest::TearDown();
    }
    testing_support::TempDir bundle;
    bool installed = false;
};

TEST_F(UiPathsTest, RootFollowsInstallationAndProjectFollowsTheValidRow) {
    const std::string documents = (home / "Documents").string();
    EXPECT_EQ(KXUiPaths::documentsDirPath(), home / "Documents");
    EXPECT_EQ(KXUiPaths::uiRootFilePath("x"), fs::path(bundle.path().string() + "/kxgame/ui/x"));
    EXPECT_EQ(KXUiPaths::uiProjectFilePath("conf/a.json"),
              fs::path(bundle.path().string() + "/kxgame/ui/default_proj/conf/a.json"));
    installed = true;
    EXPECT_EQ(KXUiPaths::uiRootFilePath("x"), fs::path(documents + "/kxgame/ui/x"));

    ASSERT_TRUE(KXUiProjectDao::uiProjectDao()->addUiProject(KXUiProjectModel("proj2", 1, 0)));
    EXPECT_EQ(KXUiPaths::currentUiProjectName(), "proj2");
    EXPECT_EQ(KXUiPaths::uiProjectRelativePath("login/index.html"), "proj2/login/index.html");

    KXUiPaths::setSources({});
    KXUiProjectDao::uiProjectDao()->clearTableData();
    EXPECT_FALSE(KXUiPaths::uiProjectFilePath("x"));
}

TEST_F(UiPathsTest, ProjectFilesAreRegularFilesInsideTheProject) {
    const fs::path project = bundle / "kxgame/ui/default_proj";
    ASSERT_TRUE(KXFileManager::writeData({'<', '/', '>'}, "index.html", project / "login"));
    std::ofstream(bundle / "kxgame/ui/outside.html") << "x";
    EXPECT_TRUE(KXFileManager::fileExistsBaseOnUIProject("login/index.html"));
    EXPECT_FALSE(KXFileManager::fileExistsBaseOnUIProject("login"));
    EXPECT_FALSE(KXFileManager::fileExistsBaseOnUIProject("../outside.html"));

    // Local page addresses are checked against the same project.
    KXUiPaths::installProjectLocator();
    EXPECT_TRUE(KXUrlUtil::isLocalURLExist("file://login/index.html#/a"));
    EXPECT_FALSE(KXUrlUtil::isLocalURLExist("file://../outside.html"));
}

TEST_F(UiPathsTest, FileWorkOfThePackageManager) {
    testing_support::TempDir work;
    ASSERT_TRUE(KXFileManager::writeData({1, 2, 3}, "a.bin", work / "x/y"));
    ASSERT_TRUE(KXFileManager::writeData({1}, "a.bin", work / "x/y"));  // replaced
    EXPECT_EQ(KXFileManager::fileSizeAtPath(work / "x/y/a.bin"), 1);
    EXPECT_FALSE(KXFileManager::writeData({1}, "b.bin", work / "x/y/a.bin"));  // a file, not a folder
    EXPECT_FALSE(KXFileManager::writeData({1}, "", work / "x"));
    EXPECT_FALSE(KXFileManager::writeData({1}, "../escape.bin", work / "x"));
    EXPECT_FALSE(fs::exists(work / "escape.bin"));

    ASSERT_TRUE(KXFileManager::writeData(platform::Bytes(10, 0), "b.bin", work / "x"));
    // Files and links count, folders do not (their sizes differ between file systems).
    fs::create_symlink("b.bin", work / "x/y/link");
    EXPECT_EQ(KXFileManager::folderSizeAtPath(work / "x"), 1 + 10 + static_cast<int64_t>(std::string("b.bin").size()));
    EXPECT_EQ(KXFileManager::folderSizeAtPath(work / "missing"), 0);
    KXFileManager::removeAllFilesInDir(work / "x");
    EXPECT_TRUE(fs::is_directory(work / "x"));
    EXPECT_TRUE(fs::is_empty(work / "x"));
}

// A copy that fails part way (here its paths grow past the system's limit deep inside) leaves
// no destination behind, which would stand in the way of the next copy.
TEST_F(UiPathsTest, ACopyThatFailsPartWayLeavesNoDestination) {
    testing_support::TempDir work;
    const std::string name(200, 'd');
    const fs::path source = work / "source";
    fs::path deep = source;
    for (int i = 0; i < 16; ++i)
        deep /= name;
    fs::create_directories(deep);
    std::ofstream(source / "page.html") << "x";
    fs::path destination = work.path();
    for (int i = 0; i < 5; ++i)
        destination /= name;
    fs::create_directories(destination);
    destination /= "copy";
    std::string problem;
    EXPECT_FALSE(KXFileManager::copyPlainTree(source, destination, problem));
    EXPECT_NE(problem.find(name + "/" + name), std::string::npos) << "names the entry";
    EXPECT_FALSE(fs::exists(destination));
    fs::remove_all(source / name);
    EXPECT_TRUE(KXFileManager::copyPlainTree(source, destination, problem)) << "the next copy is made";
    EXPECT_TRUE(fs::is_regular_file(destination / "page.html"));
}

TEST_F(UiPathsTest, ColoursFromHexText) {
    const platform::ui::Color red{1, 0, 0, 1};
    const platform::ui::Color expected{0x12 / 255.0, 0xAB / 255.0, 0xEF / 255.0, 1};
    for (const char* text : {"12abef", "12ABEF", "#12abef", "0x12ABEF", "0X12abef", "  #12AbEf\n"})
        EXPECT_EQ(KXColorUtil::colorWithHexString(text), expected) << text;
    for (const char* text : {"", "#fff", "12abe", "12abefa", "zzzzzz", "#0x12abef"})
        EXPECT_EQ(KXColorUtil::colorWithHexString(text), red) << text;
    EXPECT_EQ(KXColorUtil::complementaryColorWithColor({0.25, 1, 0, 0.5}), (platform::ui::Color{0.75, 0, 1, 1}));
}

TEST_F(UiPathsTest, UpdateIntervalOfAReply) {
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict({{"state", {{"updateFreq", 0}}}}), 0);
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict({{"state", {{"updateFreq", "12"}}}}), 12);
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict({{"state", {{"code", 1}}}}), -1);
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict({{"state", "x"}}), -1);
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict(nlohmann::json::array()), -1);
}

}  // namespace
