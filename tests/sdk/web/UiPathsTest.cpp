// UI paths (bundle before installation, Documents after, the current project), file work of
// the package manager, colours from configuration text, and the update interval of a reply.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdk/core/KXResponeUtil.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/web/KXClientApiDynamicURLUtil.h"
#include "sdk/web/KXColorUtil.h"
#include "sdk/web/KXFileManager.h"
#include "sdk/web/KXNavBarConfigController.h"
#include "sdk/web/KXTabBarController.h"
#include "sdk/web/KXUiPaths.h"
#include "tests/sdk/SdkTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The bundle is a temporary folder. The installed state is read from the `installed` field each
// time it is asked, so a test can flip it midway. The default project is "default_proj". TearDown
// clears the sources, the project locator and the bundle directory, so that no later test sees
// them.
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
    // Before installation the UI root is the bundle's kxgame/ui. Once installed is true it becomes
    // Documents/kxgame/ui, so "x" moves from bundle/kxgame/ui/x to Documents/kxgame/ui/x.
    EXPECT_EQ(KXUiPaths::documentsDirPath(), home / "Documents");
    EXPECT_EQ(KXUiPaths::uiRootFilePath("x"), fs::path(bundle.path().string() + "/kxgame/ui/x"));
    EXPECT_EQ(KXUiPaths::uiProjectFilePath("conf/a.json"),
              fs::path(bundle.path().string() + "/kxgame/ui/default_proj/conf/a.json"));
    installed = true;
    EXPECT_EQ(KXUiPaths::uiRootFilePath("x"), fs::path(documents + "/kxgame/ui/x"));

    // A row in the project table becomes the current project in place of the default name.
    ASSERT_TRUE(KXUiProjectDao::uiProjectDao()->addUiProject(KXUiProjectModel("proj2", 1, 0)));
    EXPECT_EQ(KXUiPaths::currentUiProjectName(), "proj2");
    EXPECT_EQ(KXUiPaths::uiProjectRelativePath("login/index.html"), "proj2/login/index.html");

    // With no sources and an empty table there is no current project, so no project file path is
    // given.
    KXUiPaths::setSources({});
    KXUiProjectDao::uiProjectDao()->clearTableData();
    EXPECT_FALSE(KXUiPaths::uiProjectFilePath("x"));
}

TEST_F(UiPathsTest, ProjectFilesAreRegularFilesInsideTheProject) {
    const fs::path project = bundle / "kxgame/ui/default_proj";
    // writeData makes the missing folders. Only a regular file inside the project counts as
    // existing, so the folder "login" and "../outside.html", which climbs out of the project, do
    // not.
    ASSERT_TRUE(KXFileManager::writeData({'<', '/', '>'}, "index.html", project / "login"));
    std::ofstream(bundle / "kxgame/ui/outside.html") << "x";
    EXPECT_TRUE(KXFileManager::fileExistsBaseOnUIProject("login/index.html"));
    EXPECT_FALSE(KXFileManager::fileExistsBaseOnUIProject("login"));
    EXPECT_FALSE(KXFileManager::fileExistsBaseOnUIProject("../outside.html"));

    // Local page addresses are checked against the same project.
    KXUiPaths::installProjectLocator();
    // The fragment "#/a" is not part of the file that is checked.
    EXPECT_TRUE(KXUrlUtil::isLocalURLExist("file://login/index.html#/a"));
    EXPECT_FALSE(KXUrlUtil::isLocalURLExist("file://../outside.html"));
}

// A file named under a UI tree is read only when no symbolic link on its way leads out of
// that tree's real folder; links that stay inside it are fine.
TEST_F(UiPathsTest, AFileOfAUiTreeIsRefusedWhenALinkOnItsWayLeadsOutOfTheTree) {
    // The tree holds links of every kind. Some stay inside: the relative alias.html and the folder
    // link account2. Some lead out to a file, to a folder, to nothing or to the installed tree.
    // One project folder, q, is itself a link out, and the installed tree has its own link out.
    testing_support::TempDir outside;
    std::ofstream(outside / "evil.html") << "not ours";
    const fs::path tree = bundle / "kxgame/ui", account = tree / "p/account";
    const fs::path installedTree = home / "Documents/kxgame/ui";
    fs::create_directories(account);
    fs::create_directories(installedTree / "p/account");
    std::ofstream(account / "login.html") << "<html></html>";
    std::ofstream(installedTree / "p/account/login.html") << "<html></html>";
    fs::create_symlink("login.html", account / "alias.html");
    fs::create_directory_symlink("account", tree / "p/account2");
    fs::create_symlink(outside / "evil.html", account / "outside.html");
    fs::create_directory_symlink(outside.path(), account / "more");
    fs::create_symlink(outside / "none.html", account / "dangling.html");
    fs::create_symlink(installedTree / "p/account/login.html", account / "installed.html");
    fs::create_directory_symlink(outside.path(), tree / "q");
    fs::create_symlink(outside / "evil.html", installedTree / "p/account/outside.html");
    const struct {
        const char* label;
        fs::path file;
        const char* problem;  // "" when it may be read
        bool bundled;
    } cases[] = {
        {"a plain file", account / "login.html", "", true},
        {"a missing file", account / "none.html", "", true},
        {"a link to a file of the tree", account / "alias.html", "", true},
        {"a file under a link to a folder of the tree", tree / "p/account2/login.html", "", true},
        {"a link to a file outside", account / "outside.html", "account/outside.html is a symbolic link",
         true},
        {"the same spelled with \"..\"", account / "../account/outside.html",
         "account/outside.html is a symbolic link", true},
        {"a file under a link to a folder outside", account / "more/evil.html",
         "account/more is a symbolic link", true},
        {"a link that leads nowhere", account / "dangling.html", "account/dangling.html is a symbolic link",
         true},
        {"a link into the installed tree", account / "installed.html",
         "account/installed.html is a symbolic link", true},
        {"a project folder that is a link", tree / "q/evil.html", "q is a symbolic link", true},
        {"a plain file of the installed tree", installedTree / "p/account/login.html", "", false},
        {"a link out of the installed tree", installedTree / "p/account/outside.html",
         "account/outside.html is a symbolic link", false},
        {"a file under neither tree", outside / "evil.html", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<sdk::UiTreeRefusal> refusal = sdk::uiTreeRefusal(c.file);
        // A refusal is expected exactly for the cases that give a problem, so a missing file and a
        // file under neither tree pass.
        ASSERT_EQ(refusal.has_value(), *c.problem != '\0');
        if (!refusal) continue;
        // The problem names the link relative to the project, even when the path spells it with
        // "..".
        EXPECT_EQ(refusal->problem, c.problem);
        EXPECT_EQ(refusal->bundled, c.bundled);
        // The project is the first folder under ui, which is q for the folder link and p for the
        // rest.
        EXPECT_EQ(refusal->project, c.file.string().find("/q/") != std::string::npos ? "q" : "p");
    }

    // Where the bundle's folder is named through a link, a file is judged by either path.
    testing_support::TempDir elsewhere;
    // The bundle directory is now set to a path through a link, yet files are judged alike whether
    // they are named through that link or by their real path.
    fs::create_directory_symlink(bundle.path(), elsewhere / "bundle");
    sdk::setBundleDirectory(elsewhere / "bundle");
    EXPECT_TRUE(sdk::uiTreeRefusal(elsewhere / "bundle/kxgame/ui/p/account/outside.html"));
    EXPECT_TRUE(sdk::uiTreeRefusal(account / "outside.html")) << "by its real path";
    EXPECT_FALSE(sdk::uiTreeRefusal(elsewhere / "bundle/kxgame/ui/p/account/alias.html"));
    sdk::setBundleDirectory(bundle.path());

    // One line for each, however often the file is asked for, worded as the installation's. The
    // bundle's project, whose tree the installation refuses, gives no file at all: its line names
    // the first link refused in it.
    console.clear();
    EXPECT_TRUE(sdk::refusesUiTreeFile(account / "outside.html"));
    EXPECT_TRUE(sdk::refusesUiTreeFile(account / "outside.html"));
    // alias.html passed uiTreeRefusal, but it is refused here because its project as a whole is
    // refused. The repeated ask for outside.html gives no second line.
    EXPECT_TRUE(sdk::refusesUiTreeFile(account / "alias.html"));
    EXPECT_TRUE(sdk::refusesUiTreeFile(installedTree / "p/account/outside.html"));
    // The installed tree's plain file is read, since only its link out is refused.
    EXPECT_FALSE(sdk::refusesUiTreeFile(installedTree / "p/account/login.html"));
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{
                  "ui package: the bundle's project p is not installed: account/dangling.html is a "
                  "symbolic link",
                  "ui package: the installed project p is refused: account/outside.html is a "
                  "symbolic link"}));

    // A tree whose "ui" is a link is no tree of ours: nothing under it is read.
    fs::remove_all(installedTree);
    // The installed "ui" folder is replaced by a link to the bundle's tree, so the whole tree is
    // refused, whatever file is asked for.
    fs::create_directory_symlink(tree, installedTree);
    const std::optional<sdk::UiTreeRefusal> linkedTree =
        sdk::uiTreeRefusal(installedTree / "p/account/login.html");
    ASSERT_TRUE(linkedTree);
    EXPECT_EQ(linkedTree->problem, "kxgame/ui is reached through a symbolic link");
}

// No page of a bundle's project whose tree the installation would refuse is loaded, by whichever
// name the page is asked for; the other projects' pages and the installed tree's are not its.
// The tree is looked at once a run: the bundle does not change while it runs.
TEST_F(UiPathsTest, NoPageOfABundleProjectRefusedForInstallationIsLoaded) {
    testing_support::TempDir outside, elsewhere;
    std::ofstream(outside / "sdk.js") << "// not ours";
    const fs::path tree = bundle / "kxgame/ui", installedTree = home / "Documents/kxgame/ui";
    for (const fs::path& folder : {tree / "p/account", tree / "plain/account", installedTree / "p/account"})
        fs::create_directories(folder);
    for (const fs::path& page : {tree / "p/account/login.html", tree / "plain/account/login.html",
                                 installedTree / "p/account/login.html", tree / "index.html"})
        std::ofstream(page) << "<html></html>";
    // This one link out makes project p refused for installation, so each of p's pages is refused
    // below.
    fs::create_symlink(outside / "sdk.js", tree / "p/account/sdk.js");
    fs::create_directory_symlink(bundle.path(), elsewhere / "bundle");
    fs::create_directory_symlink(tree / "p/account", elsewhere / "account");
    const struct {
        const char* label;
        fs::path page;
        bool loads;
    } cases[] = {
        {"a page of the project", tree / "p/account/login.html", false},
        {"the same spelled with \"..\"", tree / "p/../p/account/login.html", false},
        {"a missing page of the project", tree / "p/none.html", false},
        {"the page by way of a link to the bundle", elsewhere / "bundle/kxgame/ui/p/account/login.html",
         false},
        {"the page by way of a link to its folder", elsewhere / "account/login.html", false},
        {"a page of another project", tree / "plain/account/login.html", true},
        {"a page of no project", tree / "index.html", true},
        {"the installed tree's page", installedTree / "p/account/login.html", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(KXUrlUtil::canLoadURL("file://" + c.page.string()), c.loads);
    }
    // The refusal is logged once for the run, however many pages are asked for.
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"ui package: the bundle's project p is not installed: "
                                       "account/sdk.js is a symbolic link"});

    fs::remove(tree / "p/account/sdk.js");
    // Removing the link changes nothing, because the tree's verdict was kept from the first look.
    EXPECT_FALSE(KXUrlUtil::canLoadURL("file://" + (tree / "p/account/login.html").string()))
        << "the tree was looked at once";
}

// The pages and configuration files of the current project that the SDK looks up count as
// missing when they are reached through a link out of the tree, and found through a link
// inside it.
TEST_F(UiPathsTest, ProjectFilesReachedThroughALinkOutOfTheTreeCountAsMissing) {
    // Each consumer's file is put in place three ways: as a plain copy, as a link to a copy in the
    // same tree, and as a link out to the copy in outside. It must be found in the first two ways
    // and missing in the third.
    testing_support::TempDir outside;
    const fs::path bundled = bundle / "kxgame/ui/default_proj",
                   installed = home / "Documents/kxgame/ui/default_proj";
    for (const fs::path& folder :
         {bundled / "conf", bundled / "main", installed / "conf", outside / "conf", outside / "main"})
        fs::create_directories(folder);
    std::ofstream(outside / "conf/client_api.json")
        << R"({"dynamic": {"shop": "https://shop.example.com/"}})";
    std::ofstream(outside / "conf/bottom_menu.json") << R"({"visiblePattern": [".*"], "menuItems": []})";
    std::ofstream(outside / "conf/tb_ui_config.json")
        << R"([{"name": "any", "match": [".*"], "topBar": {}}])";
    std::ofstream(outside / "main/index.html") << "<html></html>";
    KXUiPaths::installProjectLocator();
    const struct {
        const char* label;
        // Which tree's default_proj the file is placed in. The navigation bar reads the installed
        // tree; the others read the bundle's, since installed stays false.
        bool installedTree;  // else the bundle's
        const char* name;    // inside the project, and outside
        std::function<bool()> found;
    } cases[] = {
        {"the dynamic addresses", false, "conf/client_api.json",
         [] { return KXClientApiDynamicURLUtil::clientApiConfigDict().has_value(); }},
        {"the tab bar", false, "conf/bottom_menu.json",
         [] {
             // The cache is cleared before each load, so a model read from an earlier placement is
             // not reused.
             KXTabBarController::clearCache();
             KXTabBarController::loadTabBarConfig();
             return KXTabBarController::tabBarModel() != nullptr;
         }},
        {"the navigation bar (read from the installed tree)", true, "conf/tb_ui_config.json",
         [] {
             KXNavBarConfigController::clearCache();
             KXNavBarConfigController::loadNavBarConfig();
             // The configuration's ".*" match covers any address, so any model found shows that
             // the file was read.
             return KXNavBarConfigController::navBarModelMatchWithURL("file:///x") != nullptr;
         }},
        {"a file of the project (a picture a configuration file names)", false, "main/index.html",
         [] { return KXFileManager::fileExistsBaseOnUIProject("main/index.html"); }},
        {"a local page address", false, "main/index.html",
         [] { return KXUrlUtil::isLocalURLExist("file://main/index.html"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path tree = c.installedTree ? installed : bundled, file = tree / c.name;
        // Each placement removes the old file, makes the new one, then clears the console and the
        // remembered refusals. This way every placement is judged afresh and its log line can
        // appear again.
        auto place = [&](const std::function<void()>& make) {
            fs::remove(file);
            make();
            console.clear();
            sdk::resetUiProjectRefusalsForTesting();
        };
        place([&] { fs::copy_file(outside / c.name, file); });
        EXPECT_TRUE(c.found()) << "a plain copy is found";
        place([&] {
            // The link's target lies inside the same tree, so the link stays within it.
            fs::copy_file(outside / c.name, tree / "elsewhere");
            fs::create_symlink(tree / "elsewhere", file);
        });
        EXPECT_TRUE(c.found()) << "a link to a file of the tree is what it names";
        EXPECT_TRUE(console.lines().empty());
        fs::remove(tree / "elsewhere");
        place([&] { fs::create_symlink(outside / c.name, file); });
        EXPECT_FALSE(c.found());
        // The wording follows the tree: an installed project "is refused", a bundle's project "is
        // not installed".
        EXPECT_TRUE(console.contains(std::string("ui package: the ") +
                                     (c.installedTree ? "installed project default_proj is refused: "
                                                      : "bundle's project default_proj is not installed: ") +
                                     c.name + " is a symbolic link"));
        fs::remove(file);
    }
    // The caches still hold models read from temporary files, so they are cleared for later tests.
    KXTabBarController::clearCache();
    KXNavBarConfigController::clearCache();
}

TEST_F(UiPathsTest, FileWorkOfThePackageManager) {
    testing_support::TempDir work;
    ASSERT_TRUE(KXFileManager::writeData({1, 2, 3}, "a.bin", work / "x/y"));
    // Writing the same name again replaces the file, so its size drops from 3 to 1.
    ASSERT_TRUE(KXFileManager::writeData({1}, "a.bin", work / "x/y"));  // replaced
    EXPECT_EQ(KXFileManager::fileSizeAtPath(work / "x/y/a.bin"), 1);
    // Writing is refused when the target folder is a file, when the name is empty, or when the
    // name climbs out with "..". Nothing is written outside.
    EXPECT_FALSE(KXFileManager::writeData({1}, "b.bin", work / "x/y/a.bin"));  // a file, not a folder
    EXPECT_FALSE(KXFileManager::writeData({1}, "", work / "x"));
    EXPECT_FALSE(KXFileManager::writeData({1}, "../escape.bin", work / "x"));
    EXPECT_FALSE(fs::exists(work / "escape.bin"));

    ASSERT_TRUE(KXFileManager::writeData(platform::Bytes(10, 0), "b.bin", work / "x"));
    // Files and links count, folders do not (their sizes differ between file systems).
    fs::create_symlink("b.bin", work / "x/y/link");
    // a.bin is 1 byte and b.bin is 10. The link counts its own size, which is the length of its
    // target text "b.bin", 5 bytes, so the total is 16. A missing folder sizes 0.
    EXPECT_EQ(KXFileManager::folderSizeAtPath(work / "x"), 1 + 10 + static_cast<int64_t>(std::string("b.bin").size()));
    EXPECT_EQ(KXFileManager::folderSizeAtPath(work / "missing"), 0);
    // The contents are removed, but the folder itself is kept.
    KXFileManager::removeAllFilesInDir(work / "x");
    EXPECT_TRUE(fs::is_directory(work / "x"));
    EXPECT_TRUE(fs::is_empty(work / "x"));
}

// A copy that fails part way (here its paths grow past the system's limit deep inside) leaves
// no destination behind, which would stand in the way of the next copy.
TEST_F(UiPathsTest, ACopyThatFailsPartWayLeavesNoDestination) {
    testing_support::TempDir work;
    const std::string name(200, 'd');
    const fs::path source = bundle / "kxgame/ui/p";
    fs::path deep = source;
    // Sixteen names of 200 characters put the deepest source folder more than 3200 characters
    // down, and the destination already starts about 1000 characters deep. Copying the deep
    // folders therefore passes the path limit partway through.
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
    EXPECT_FALSE(KXFileManager::copyUiProject(source, destination, problem));
    // The problem text names the failing entry, which shows at least two of the long names in a
    // row.
    EXPECT_NE(problem.find(name + "/" + name), std::string::npos) << "names the entry";
    EXPECT_FALSE(fs::exists(destination));
    // With the deep folders gone the copy fits, and because the failed copy left no destination,
    // nothing blocks it.
    fs::remove_all(source / name);
    EXPECT_TRUE(KXFileManager::copyUiProject(source, destination, problem)) << "the next copy is made";
    EXPECT_TRUE(fs::is_regular_file(destination / "page.html"));
}

TEST_F(UiPathsTest, ColoursFromHexText) {
    const platform::ui::Color red{1, 0, 0, 1};
    // Each pair of hex digits becomes a component from 0 to 1, so 0xAB gives 171 / 255.
    const platform::ui::Color expected{0x12 / 255.0, 0xAB / 255.0, 0xEF / 255.0, 1};
    // A "#" or a "0x" or "0X" prefix, either case of digits, and surrounding whitespace are all
    // accepted.
    for (const char* text : {"12abef", "12ABEF", "#12abef", "0x12ABEF", "0X12abef", "  #12AbEf\n"})
        EXPECT_EQ(KXColorUtil::colorWithHexString(text), expected) << text;
    // Anything but exactly six hex digits after one optional prefix gives opaque red. That
    // includes empty text, 3, 5 or 7 digits, letters that are not hex, and "#0x" with two
    // prefixes.
    for (const char* text : {"", "#fff", "12abe", "12abefa", "zzzzzz", "#0x12abef"})
        EXPECT_EQ(KXColorUtil::colorWithHexString(text), red) << text;
    // Each colour component is taken from 1: 0.25 becomes 0.75, 1 becomes 0 and 0 becomes 1. The
    // alpha becomes 1.
    EXPECT_EQ(KXColorUtil::complementaryColorWithColor({0.25, 1, 0, 0.5}), (platform::ui::Color{0.75, 0, 1, 1}));
}

TEST_F(UiPathsTest, UpdateIntervalOfAReply) {
    // updateFreq is read from the state object, as a number or as digits in a string. A 0 is kept
    // as 0.
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict({{"state", {{"updateFreq", 0}}}}), 0);
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict({{"state", {{"updateFreq", "12"}}}}), 12);
    // A missing updateFreq, a state that is not an object, or a reply that is not an object gives
    // -1.
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict({{"state", {{"code", 1}}}}), -1);
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict({{"state", "x"}}), -1);
    EXPECT_EQ(KXResponeUtil::getUpdateFreqInResponseDict(nlohmann::json::array()), -1);
}

}  // namespace
