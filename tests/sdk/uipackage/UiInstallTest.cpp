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

class UiInstallTest : public sdktest::UiPackageTest {
  protected:
    // Waits (bounded) for the installation that runs on the global queue.
    bool waitForInstalled() {
        return waitUntil([] { return KXUiInitController::isInit(); });
    }
    static bool waitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }
};

TEST_F(UiInstallTest, FirstStartInstallsTheBundlesPackageAndRecordsIt) {
    writeDefaultPackage();
    EXPECT_FALSE(KXUiInitController::isInit());
    EXPECT_EQ(KXUiPaths::uiRootFilePath("p1"), fs::path(bundle.path().string() + "/kxgame/ui/p1"));

    KXUiInitController::prepareUiPackage();
    ASSERT_TRUE(waitForInstalled());

    EXPECT_EQ(readText(installed("main/js/app.js")), "var app = 1;");
    EXPECT_EQ(readText(installed("conf/client_api.json")),
              readText(bundle / "kxgame/ui/p1/conf/client_api.json"));
    EXPECT_EQ(KXUiPaths::uiRootFilePath("p1"), fs::path(documents().string() + "/kxgame/ui/p1"));
    const std::optional<KXUiProjectModel> valid = KXUiProjectDao::uiProjectDao()->getValidUiProject();
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->name, "p1");
    EXPECT_EQ(KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(valid->projectId).size(), 3u);
    EXPECT_EQ(KXUserDefaultUtil::stringForKey(KXUiInitController::kPackTimeKey), "20240101");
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
        KXUIProjectXMLUtil::resetForTesting();
        writeDefaultPackage();
        ASSERT_TRUE(install());
        ASSERT_TRUE(KXUiInitController::checkIntegrity());
        c.change(*this);
        EXPECT_FALSE(KXUiInitController::checkIntegrity());

        KXUiInitController::prepareUiPackage();  // reset, then the installation again
        ASSERT_TRUE(waitForInstalled());
        EXPECT_TRUE(KXUiInitController::checkIntegrity());
        EXPECT_FALSE(fs::exists(installed("conf/extra.json")));
    }
}

TEST_F(UiInstallTest, AFailedInstallationResetsAndKeepsTheLastCheckTime) {
    writeDefaultPackage();
    fs::remove_all(bundle / "kxgame/ui/p1");
    KXUserDefaultUtil::setObject(int64_t{1234}, KXUiUpdateController::kLastCheckTimeKey);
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

// The pages are read from the installed copy: it holds regular files and folders only, and a
// bundle's tree that holds anything else is not installed (nothing of it copied).
TEST_F(UiInstallTest, ABundleTreeHoldingLinksIsNotInstalled) {
    const fs::path outside = home.path() / "outside";
    writeText(outside / "secret.html", "<html>not ours</html>");
    const fs::path project = bundle / "kxgame/ui/p1";
    const struct {
        const char* label;
        std::function<void()> plant;
        const char* line;
    } cases[] = {
        {"a link to a file outside",
         [&] { fs::create_symlink(outside / "secret.html", project / "main/secret.html"); },
         "main/secret.html is a symbolic link"},
        {"a link to a folder outside", [&] { fs::create_directory_symlink(outside, project / "login/more"); },
         "login/more is a symbolic link"},
        {"a link inside the tree", [&] { fs::create_symlink("index.html", project / "main/alias.html"); },
         "main/alias.html is a symbolic link"},
        {"a FIFO", [&] { testing_support::makeFifo(project / "pay/pipe"); }, "pay/pipe is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(project);
        KXUIProjectXMLUtil::resetForTesting();
        writeDefaultPackage();
        c.plant();
        console.clear();
        EXPECT_FALSE(install());
        EXPECT_FALSE(KXUiInitController::isInit());
        EXPECT_FALSE(fs::exists(documents() / "kxgame/ui")) << "nothing of it is left";
        size_t lines = 0;
        for (const std::string& line : console.lines())
            lines += line.find("ui package: the bundle's project p1 is not installed: " +
                               std::string(c.line)) != std::string::npos;
        EXPECT_EQ(lines, 1u);
        EXPECT_FALSE(KXUrlUtil::canLoadURL("file://" + (project / "main/index.html").string()))
            << "no page of the refused tree is loaded";
    }
    fs::remove_all(project);
    writeDefaultPackage();
    EXPECT_TRUE(install()) << "the same tree without them installs";
    EXPECT_TRUE(KXUrlUtil::canLoadURL("file://" + (project / "main/index.html").string()));
}

TEST_F(UiInstallTest, NoCheckLooksAtThePackageWhileAnUpdateIsApplied) {
    writeDefaultPackage();
    ASSERT_TRUE(install());
    writeText(installed("main/index.html"), "changed by the apply");
    {
        const std::lock_guard apply(KXUiApplyLock::mutex());
        EXPECT_TRUE(KXUiInitController::checkIntegrity());
    }
    KXSharedInstance::sharedIns().setUiUpdateState(3);
    EXPECT_TRUE(KXUiInitController::checkIntegrity());
    KXSharedInstance::sharedIns().setUiUpdateState(4);
    EXPECT_FALSE(KXUiInitController::checkIntegrity());
}

}  // namespace
