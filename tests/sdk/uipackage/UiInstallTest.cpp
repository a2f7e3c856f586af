// Installation of the bundle's default UI package into Documents, the integrity check of the
// installed copy, and the reset that makes the next start install again.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/uipackage/KXUiApplyLock.h"
#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/uipackage/KXUiUpdateTaskDao.h"
#include "tests/platform/foundation/HostileFiles.h"
#include "tests/sdk/uipackage/UiPackageTest.h"

namespace {

namespace fs = std::filesystem;
using sdktest::readText;
using sdktest::writeText;

// Unlike the apply tests, nothing is installed in SetUp; each test installs itself.
class UiInstallTest : public sdktest::UiPackageTest {
  protected:
    // Waits (bounded) for the installation that runs on the global queue.
    bool waitForInstalled() {
        return waitUntil([] { return KXUiInitController::isInit(); });
    }
    // The condition is polled up to 2000 times, 5 ms apart (about 10 seconds in all). It is then
    // checked once more, so a condition that turns true after the last sleep still counts.
    static bool waitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }
};

TEST_F(UiInstallTest, FirstStartInstallsTheBundlesPackageAndRecordsIt) {
    writeDefaultPackage();
    EXPECT_FALSE(KXUiInitController::isInit());
    // Before installation the project root resolves to the bundle's copy. Once installed it
    // resolves to Documents, as checked after the install.
    EXPECT_EQ(KXUiPaths::uiRootFilePath("p1"), fs::path(bundle.path().string() + "/kxgame/ui/p1"));

    // The installation runs on the global queue, so the test waits for the init flag rather than
    // the call.
    KXUiInitController::prepareUiPackage();
    ASSERT_TRUE(waitForInstalled());

    EXPECT_EQ(readText(installed("main/js/app.js")), "var app = 1;");
    EXPECT_EQ(readText(installed("conf/client_api.json")),
              readText(bundle / "kxgame/ui/p1/conf/client_api.json"));
    EXPECT_EQ(KXUiPaths::uiRootFilePath("p1"), fs::path(documents().string() + "/kxgame/ui/p1"));
    const std::optional<KXUiProjectModel> valid = KXUiProjectDao::uiProjectDao()->getValidUiProject();
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->name, "p1");
    // Three nodes, one for each node of the description: main, login and pay.
    EXPECT_EQ(KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(valid->projectId).size(), 3u);
    EXPECT_EQ(KXUserDefaultUtil::stringForKey(KXUiInitController::kPackTimeKey), "20240101");
    // The stored size is part of what the integrity check compares; the case "no stored size"
    // fails it.
    EXPECT_TRUE(KXUserDefaultUtil::isObjectExistForKey(KXUiInitController::kUiDirSizeKey));
    // The installing thread logs its success just after it sets the flag waited for above.
    EXPECT_TRUE(waitUntil([&] { return console.contains("UI初始化成功"); }));
    EXPECT_TRUE(KXUiInitController::checkIntegrity());
}

TEST_F(UiInstallTest, AnyMismatchFailsTheIntegrityCheckAndTheNextStartInstallsAgain) {
    struct Case {
        const char* label;
        std::function<void(UiInstallTest&)> change;
    };
    const Case cases[] = {
        {"a byte added to a page",
         [](UiInstallTest& t) { writeText(t.installed("main/index.html"), "<html>main</html>!"); }},
        {"a file added", [](UiInstallTest& t) { writeText(t.installed("conf/extra.json"), "{}"); }},
        {"the pack time of a new version",
         [](UiInstallTest& t) {
             // A later pack time in the description, read again after the cache is cleared, no
             // longer matches the stored one.
             t.writeDefaultPackage("20250101");
             KXUIProjectXMLUtil::resetForTesting();
         }},
        {"no stored pack time",
         [](UiInstallTest&) { KXUserDefaultUtil::removeObjectForKey(KXUiInitController::kPackTimeKey); }},
        {"no installed tree", [](UiInstallTest& t) { fs::remove_all(t.documents() / "kxgame/ui"); }},
        {"no valid project row", [](UiInstallTest&) { KXUiProjectDao::uiProjectDao()->clearTableData(); }},
        {"no stored size",
         [](UiInstallTest&) { KXUserDefaultUtil::removeObjectForKey(KXUiInitController::kUiDirSizeKey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a fresh installation that passes the check, so only the case's
        // change can fail it.
        KXUIProjectXMLUtil::resetForTesting();
        writeDefaultPackage();
        ASSERT_TRUE(install());
        ASSERT_TRUE(KXUiInitController::checkIntegrity());
        c.change(*this);
        EXPECT_FALSE(KXUiInitController::checkIntegrity());

        // prepareUiPackage after a failed check resets and installs again.
        KXUiInitController::prepareUiPackage();  // reset, then the installation again
        ASSERT_TRUE(waitForInstalled());
        EXPECT_TRUE(KXUiInitController::checkIntegrity());
        // extra.json is gone, so the reset removed the old tree rather than copying over it.
        EXPECT_FALSE(fs::exists(installed("conf/extra.json")));
    }
}

TEST_F(UiInstallTest, AFailedInstallationResetsAndKeepsTheLastCheckTime) {
    writeDefaultPackage();
    // The description still names p1, but its tree is missing from the bundle.
    fs::remove_all(bundle / "kxgame/ui/p1");
    KXUserDefaultUtil::setObject(int64_t{1234}, KXUiUpdateController::kLastCheckTimeKey);
    // The frequency of 24 is expected to become -1, while the last check time of 1234 survives the
    // reset.
    KXSharedInstance::sharedIns().setUiUpdateFreq(24);

    EXPECT_FALSE(install());
    EXPECT_FALSE(KXUiInitController::isInit());
    EXPECT_TRUE(console.contains("资源模块－初始化界面配置-失败，初始化资源项目为空"));
    EXPECT_TRUE(console.contains("UI初始化失败，回到解放前"));
    EXPECT_FALSE(KXUiProjectDao::uiProjectDao()->getValidUiProject());
    EXPECT_FALSE(fs::exists(documents() / "kxgame/ui"));
    EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateFreq(), -1);
    EXPECT_EQ(KXUserDefaultUtil::objectForKey(KXUiUpdateController::kLastCheckTimeKey), nlohmann::json(1234));
    // A description without a pack time installs nothing that counts either.
    writeDefaultPackage("");
    KXUIProjectXMLUtil::resetForTesting();
    EXPECT_FALSE(install());
    EXPECT_FALSE(KXUiInitController::isInit());
}

// The pages are read from the installed copy, which holds regular files and folders only: a
// link of the bundle's tree that stays inside the tree is copied as the file or folder it names.
// A tree holding a link that leads out of it, or nowhere, or to a folder that holds it, or
// anything but files, folders and links, is not installed (nothing of it copied), with one line,
// and none of its pages loads or reaches native code.
TEST_F(UiInstallTest, ABundleTreeIsInstalledWithTheLinksInsideItAsWhatTheyName) {
    // The outside folder sits under home, beside the bundle rather than inside it.
    const fs::path outside = home.path() / "outside";
    writeText(outside / "secret.html", "<html>not ours</html>");
    const fs::path project = bundle / "kxgame/ui/p1";
    const struct {
        const char* label;
        std::function<void()> plant;
        const char* linked;   // inside the project
        const char* refusal;  // "" when it is installed
    } cases[] = {
        {"a relative link to a file of another folder",
         [&] { fs::create_symlink("../main/js/app.js", project / "login/app.js"); }, "login/app.js", ""},
        {"an absolute link to a file of the tree",
         [&] { fs::create_symlink(project / "main/index.html", project / "pay/index.html"); },
         "pay/index.html", ""},
        {"a link to a link to a file of the tree",
         [&] {
             fs::create_symlink("../main/index.html", project / "pay/index.html");
             fs::create_symlink("index.html", project / "pay/alias.html");
         },
         "pay/alias.html", ""},
        {"a link to a folder of the tree",
         [&] { fs::create_directory_symlink("../main/js", project / "login/js"); }, "login/js", ""},
        {"two links to one folder, read under both names",
         [&] {
             fs::create_directory_symlink("../main/js", project / "login/js");
             fs::create_directory_symlink(project / "main/js", project / "pay/js");
         },
         "pay/js", ""},
        {"a link to a folder of another project",
         [&] {
             writeText(bundle / "kxgame/ui/shared/js/app.js", "var app = 1;");
             fs::create_directory_symlink("../../shared/js", project / "login/js");
         },
         "login/js", ""},
        {"a link to a file outside",
         [&] { fs::create_symlink(outside / "secret.html", project / "main/secret.html"); },
         "main/secret.html", "main/secret.html is a symbolic link"},
        {"a link to a folder outside", [&] { fs::create_directory_symlink(outside, project / "login/more"); },
         "login/more", "login/more is a symbolic link"},
        {"a relative link out of the tree",
         [&] {
             fs::create_symlink(fs::relative(outside / "secret.html", project / "main"),
                                project / "main/secret.html");
         },
         "main/secret.html", "main/secret.html is a symbolic link"},
        {"a link that leads nowhere", [&] { fs::create_symlink("none.html", project / "main/none.html"); },
         "main/none.html", "main/none.html is a symbolic link"},
        {"a link to a folder that holds it", [&] { fs::create_directory_symlink("..", project / "main/up"); },
         "main/up", "main/up is a symbolic link to a folder that holds it"},
        {"links between two folders that lead back",
         [&] {
             fs::create_directory_symlink("../main", project / "login/main");
             fs::create_directory_symlink("../login", project / "main/login");
         },
         "main/login", "login/main/login is a symbolic link to a folder that holds it"},
        {"a link to the tree's folder", [&] { fs::create_directory_symlink("../..", project / "main/ui"); },
         "main/ui", "main/ui is a symbolic link to a folder that holds it"},
        {"a FIFO", [&] { testing_support::makeFifo(project / "pay/pipe"); }, "pay/pipe",
         "pay/pipe is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case rebuilds the bundle's project and clears the init flag, the description cache
        // and the recorded refusals, so every case starts from the same state.
        fs::remove_all(project);
        KXUiInitController::reset();
        KXUIProjectXMLUtil::resetForTesting();
        sdk::resetUiProjectRefusalsForTesting();
        writeDefaultPackage();
        c.plant();
        // The console is cleared after planting so the line count sees only this case's
        // installation.
        console.clear();
        // A case expects a refusal exactly when its refusal text is non-empty.
        const bool refused = *c.refusal != '\0';
        EXPECT_EQ(install(), !refused);
        EXPECT_EQ(KXUiInitController::isInit(), !refused);
        // A page of the bundle's tree loads, and may call native code, by the same rule.
        const std::string page = "file://" + (project / "main/index.html").string();
        // The bundle's own page is allowed to load and to call native code exactly when the
        // installation succeeds.
        EXPECT_EQ(KXUrlUtil::canLoadURL(page), !refused);
        EXPECT_EQ(KXUrlUtil::canCallH5(page), !refused);
        size_t lines = 0;
        for (const std::string& line : console.lines())
            lines += line.find("ui package: ") != std::string::npos;
        EXPECT_EQ(lines, refused ? 1u : 0u);
        if (refused) {
            EXPECT_TRUE(console.contains("ui package: the bundle's project p1 is not installed: " +
                                         std::string(c.refusal)));
            EXPECT_FALSE(fs::exists(documents() / "kxgame/ui")) << "nothing of it is left";
            continue;
        }
        // The copy holds what the link names, as what it is, and counts as installed.
        const fs::file_type type = fs::status(project / c.linked).type();
        // status follows the link in the bundle while symlink_status does not follow on the copy.
        // Equal types therefore show the copy is a real file or folder, not a link.
        ASSERT_EQ(fs::symlink_status(installed(c.linked)).type(), type);
        // Every folder case links to a js folder holding app.js with the text "var app = 1;".
        if (type == fs::file_type::directory)
            EXPECT_EQ(readText(installed(c.linked) / "app.js"), "var app = 1;");
        else
            EXPECT_EQ(readText(installed(c.linked)), readText(project / c.linked));
        EXPECT_TRUE(KXUiInitController::checkIntegrity());
    }
}

TEST_F(UiInstallTest, NoCheckLooksAtThePackageWhileAnUpdateIsApplied) {
    writeDefaultPackage();
    ASSERT_TRUE(install());
    writeText(installed("main/index.html"), "changed by the apply");
    {
        // While the apply lock is held, the check reports the package intact despite the changed
        // page.
        const std::lock_guard apply(KXUiApplyLock::mutex());
        EXPECT_TRUE(KXUiInitController::checkIntegrity());
    }
    KXSharedInstance::sharedIns().setUiUpdateState(3);
    // With state 3 the changed page is also let through. With state 4 the check looks again and
    // fails.
    EXPECT_TRUE(KXUiInitController::checkIntegrity());
    KXSharedInstance::sharedIns().setUiUpdateState(4);
    EXPECT_FALSE(KXUiInitController::checkIntegrity());
}

}  // namespace
