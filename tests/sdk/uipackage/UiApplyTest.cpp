// Applying a downloaded UI package update: nodes updated, added and removed, a new project in
// place of the old one, failures that reset the whole package, and applies that meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "sdk/uipackage/KXUiApplyLock.h"
#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/uipackage/KXUiUpdateTaskDao.h"
#include "tests/fixtures/ZipBuilder.h"
#include "tests/sdk/uipackage/UiPackageTest.h"
#include "tests/platform/foundation/Waits.h"

namespace {

namespace fs = std::filesystem;
using sdktest::readText;
using sdktest::writeText;
using testing_support::ZipEntrySpec;

// Every test here starts with the default package already installed on the calling thread, and p1
// holds its project id. Because SetUp asserts on the install, a failed install stops the test
// before its body runs.
class UiApplyTest : public sdktest::UiPackageTest {
  protected:
    void SetUp() override {
        UiPackageTest::SetUp();
        writeDefaultPackage();
        ASSERT_TRUE(install());
        // The id is read back from the valid project row rather than assumed, since the project
        // table assigns it.
        p1 = KXUiProjectDao::uiProjectDao()->getValidUiProject()->projectId;
    }

  public:
    // An archive waiting in the download folder of the project.
    std::string stage(const std::string& project, const std::string& name, const std::vector<ZipEntrySpec>& entries) {
        // Archives go under Documents/kxgame/tmp/<project>/<name>. The failure case with an
        // archive outside the download folder shows that an archive placed anywhere else is
        // refused.
        const fs::path path = documents() / "kxgame/tmp" / project / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(testing_support::writeZip(path, entries));
        return path.string();
    }
    // The defaults (no archive path, no entry, version "2") suit tasks that bring no archive, such
    // as a removal of a node.
    void addTask(int32_t projectId, const std::string& node, int32_t action, const std::string& path = "",
                 const std::string& entry = "", const std::string& version = "2") {
        ASSERT_TRUE(KXUiUpdateTaskDao::uiUpdateTaskDao()->addUpdateTask(
            KXUiUpdateTaskModel(projectId, node, path, entry, action, version)));
    }
    void markInstalledProjectPending() {
        // The installed valid row is copied, given state 1 and written back. The tables test shows
        // state 1 is what makes a project the one that needs an update, and a successful apply
        // sets it back to 0.
        KXUiProjectModel pending = *KXUiProjectDao::uiProjectDao()->getValidUiProject();
        pending.state = 1;
        ASSERT_TRUE(KXUiProjectDao::uiProjectDao()->updateUiProject(pending));
    }
    // A waiting update of "main" whose archive brings a new page and removes app.js.
    void pendingMainUpdate() {
        // The node.json lists a removal of js/app.js, a bare number and an entry with the action
        // "keep". The first test expects the apply to succeed with all three present, replacing
        // index.html and deleting app.js.
        addTask(p1, "main", KXUiUpdateTaskModel::kUpdate,
                stage("p1", "main_v2.zip",
                      {{.name = "index.html", .data = "<html>v2</html>"},
                       {.name = "node.json", .data = R"({"files": [{"action": "D", "file": "js/app.js"}, 3,
                                                                    {"action": "keep", "file": "index.html"}]})"}}),
                "index.html");
        // The row is marked after the task is queued, so the apply finds both the pending project
        // and its task.
        markInstalledProjectPending();
    }
    // The names are sorted so tests can compare against an exact list. For example, {"p1"} proves
    // that no p1.update folder or second project is left beside the installed one.
    std::vector<std::string> uiEntries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(documents() / "kxgame/ui"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    int32_t p1 = 0;
};

TEST_F(UiApplyTest, AnUpdateChangesAddsAndRemovesNodesAndRecordsTheNewPackage) {
    pendingMainUpdate();
    addTask(p1, "news", KXUiUpdateTaskModel::kAdd, stage("p1", "news_v1.zip", {{.name = "list.html", .data = "news"}}),
            "list.html", "1");
    addTask(p1, "pay", KXUiUpdateTaskModel::kDelete);
    int32_t stateSeenByHook = -1;
    // The hook records the state at the moment it runs. The captured local outlives the call, and
    // TearDown clears the hook through resetManager.
    KXUiUpdateController::setPackageAppliedHook([&] { stateSeenByHook = KXSharedInstance::sharedIns().uiUpdateState(); });

    ASSERT_TRUE(KXUiUpdateController::updatePackageIfNeed());
    EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateState(), 5);
    EXPECT_EQ(stateSeenByHook, 3);  // the pages' caches go before the state says "applied"
    EXPECT_EQ(readText(installed("main/index.html")), "<html>v2</html>");
    EXPECT_FALSE(fs::exists(installed("main/js/app.js")));
    EXPECT_EQ(readText(installed("news/list.html")), "news");
    EXPECT_FALSE(fs::exists(installed("pay")));
    // Only the project folder remains, so the apply leaves no working copy next to it.
    EXPECT_EQ(uiEntries(), std::vector<std::string>{"p1"});
    // The staged archives are consumed: the download folder ends up empty.
    EXPECT_TRUE(fs::is_empty(documents() / "kxgame/tmp"));

    const KXUiProjectModel valid = *KXUiProjectDao::uiProjectDao()->getValidUiProject();
    EXPECT_EQ(valid.projectId, p1);
    EXPECT_EQ(valid.state, 0);
    auto nodes = KXUiNodeDao::uiNodeDao();
    EXPECT_EQ(nodes->getIsValidUiNodesByProjectId(p1, "main")->version, "2");
    EXPECT_EQ(nodes->getIsValidUiNodesByProjectId(p1, "news")->entry, "list.html");
    // The kDelete task removed pay's node row as well as its folder.
    EXPECT_FALSE(nodes->getIsValidUiNodesByProjectId(p1, "pay"));
    EXPECT_TRUE(KXUiUpdateTaskDao::uiUpdateTaskDao()->getAllUpdateTasks().empty());
    EXPECT_TRUE(KXUiInitController::checkIntegrity());
    EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateFreq(), -1);
}

TEST_F(UiApplyTest, ANewProjectReplacesTheOldOneEntirely) {
    // Following the description order (name, isValid, state), p2 is added as not valid with state
    // 1, that is, pending.
    ASSERT_TRUE(KXUiProjectDao::uiProjectDao()->addUiProject(KXUiProjectModel("p2", 0, 1)));
    const int32_t p2 = KXUiProjectDao::uiProjectDao()->getLastUiProjectId();
    addTask(p2, "main", KXUiUpdateTaskModel::kAdd, stage("p2", "m.zip", {{.name = "home.html", .data = "p2"}}), "home.html");
    addTask(p2, "login", KXUiUpdateTaskModel::kAdd, stage("p2", "l.zip", {{.name = "in.html", .data = "in"}}), "in.html");

    ASSERT_TRUE(KXUiUpdateController::updatePackageIfNeed());
    // p1's whole folder is gone, not merged into p2.
    EXPECT_EQ(uiEntries(), std::vector<std::string>{"p2"});
    EXPECT_EQ(readText(documents() / "kxgame/ui/p2/main/home.html"), "p2");
    const KXUiProjectModel valid = *KXUiProjectDao::uiProjectDao()->getValidUiProject();
    EXPECT_EQ(valid.name, "p2");
    EXPECT_EQ(KXUiProjectDao::uiProjectDao()->getLastUiProjectId(), p2);
    EXPECT_TRUE(KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(p1).empty());
    // p2 has only the two nodes its tasks added, none of p1's three.
    EXPECT_EQ(KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(p2).size(), 2u);
    // Path resolution now follows the new project.
    EXPECT_EQ(KXUiPaths::currentUiProjectName(), "p2");
    EXPECT_TRUE(KXUiInitController::checkIntegrity());
}

TEST_F(UiApplyTest, AnyFailedTaskResetsTheWholePackageAndNothingOutsideIsTouched) {
    writeText(documents() / "outside.txt", "keep");
    struct Case {
        const char* label;
        std::function<void(UiApplyTest&)> pending;
    };
    const Case cases[] = {
        {"no node.json",
         [](UiApplyTest& t) {
             // Every case queues tasks on an installed package that the loop marks pending. The
             // first case is an update archive without a node.json.
             t.addTask(t.p1, "main", 0, t.stage("p1", "a.zip", {{.name = "index.html", .data = "v2"}}), "index.html");
         }},
        {"removing a file that is not there",
         [](UiApplyTest& t) {
             t.addTask(t.p1, "main", 0,
                       t.stage("p1", "a.zip", {{.name = "node.json", .data = R"({"files": [{"action": "D", "file": "gone.js"}]})"}}));
         }},
        {"removing outside the node",
         [](UiApplyTest& t) {
             // From Documents/kxgame/ui/p1/main, four ".." steps reach Documents, so this removal
             // aims at the outside.txt checked below.
             t.addTask(t.p1, "main", 0,
                       t.stage("p1", "a.zip", {{.name = "node.json",
                                                .data = R"({"files": [{"action": "D", "file": "../../../../outside.txt"}]})"}}));
         }},
        {"a task of another project",
         [](UiApplyTest& t) { t.addTask(t.p1 + 7, "main", 1, t.stage("p1", "a.zip", {{.name = "x", .data = "x"}})); }},
        {"an unsafe node name", [](UiApplyTest& t) { t.addTask(t.p1, "../..", 2); }},
        {"a hostile archive",
         [](UiApplyTest& t) {
             t.addTask(t.p1, "news", 1, t.stage("p1", "a.zip", {{.name = "../../../outside.txt", .data = "owned"}}));
         }},
        {"an archive outside the download folder",
         [](UiApplyTest& t) {
             testing_support::writeZip(t.documents() / "elsewhere.zip", {{.name = "a.html", .data = "a"}});
             t.addTask(t.p1, "news", 1, (t.documents() / "elsewhere.zip").string());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A failed case resets the package, so the next case installs again. The description cache
        // is cleared first so it is read afresh. The first case skips this because SetUp already
        // installed.
        if (!KXUiInitController::isInit()) {
            KXUIProjectXMLUtil::resetForTesting();
            ASSERT_TRUE(install());
            p1 = KXUiProjectDao::uiProjectDao()->getValidUiProject()->projectId;
        }
        c.pending(*this);
        markInstalledProjectPending();
        EXPECT_FALSE(KXUiUpdateController::updatePackageIfNeed());
        // Whatever the cause, every case ends the same way: state 4, no init flag, no UI folder,
        // no valid row and no tasks.
        EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateState(), 4);
        EXPECT_FALSE(KXUiInitController::isInit());
        EXPECT_FALSE(fs::exists(documents() / "kxgame/ui"));
        EXPECT_FALSE(KXUiProjectDao::uiProjectDao()->getValidUiProject());
        EXPECT_TRUE(KXUiUpdateTaskDao::uiUpdateTaskDao()->getAllUpdateTasks().empty());
        // None of the traversal cases reached the file in Documents.
        EXPECT_EQ(readText(documents() / "outside.txt"), "keep");
        // The download folder is cleared so each case stages its a.zip into an empty folder.
        fs::remove_all(documents() / "kxgame/tmp");
    }
}

TEST_F(UiApplyTest, NothingToApplyOrALeftoverCopyChangesNothing) {
    // With no pending project the apply returns false and sets state 4, yet the installed copy
    // still passes the integrity check.
    EXPECT_FALSE(KXUiUpdateController::updatePackageIfNeed());
    EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateState(), 4);
    EXPECT_TRUE(KXUiInitController::checkIntegrity());

    // An update copy left by an interrupted apply: state 4, no reset, the tasks wait.
    pendingMainUpdate();
    // Unlike the failure cases, this leftover folder leaves the package installed: the init flag
    // stays, the single task waits and index.html keeps its first text.
    fs::create_directories(documents() / "kxgame/ui/p1.update");
    EXPECT_FALSE(KXUiUpdateController::updatePackageIfNeed());
    EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateState(), 4);
    const std::vector<std::string> log = sdktest::logLines("update");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("p1.update: already there") != std::string::npos;
    })) << "the line names what stood in the way";
    EXPECT_TRUE(KXUiInitController::isInit());
    EXPECT_EQ(KXUiUpdateTaskDao::uiUpdateTaskDao()->getAllUpdateTasks().size(), 1u);
    EXPECT_EQ(readText(installed("main/index.html")), "<html>main</html>");
}

TEST_F(UiApplyTest, TwoAppliesAtOnceApplyOnceAndTheSecondLeavesTheStateAlone) {
    pendingMainUpdate();
    // The state is set to 2 beforehand so the refused apply below can be shown to leave it
    // unchanged.
    KXSharedInstance::sharedIns().setUiUpdateState(2);
    {
        // An apply holds the lock: a second one is refused and the state stays.
        const std::lock_guard running(KXUiApplyLock::mutex());
        bool applied = true;
        // The second apply runs on another thread because this one holds the lock. Joining before
        // the checks makes its result visible here.
        std::thread([&] { applied = KXUiUpdateController::updatePackageIfNeed(); }).join();
        EXPECT_FALSE(applied);
        EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateState(), 2);
    }
    std::atomic<int> applied{0};
    // Both threads spin on go and start together, so their applies overlap. Exactly one of them
    // returns true.
    std::atomic<bool> go{false};
    std::vector<std::thread> appliers;
    for (int i = 0; i < 2; ++i) {
        appliers.emplace_back([&] {
            while (!go) std::this_thread::yield();
            if (KXUiUpdateController::updatePackageIfNeed()) ++applied;
        });
    }
    go = true;
    for (std::thread& t : appliers) t.join();
    EXPECT_EQ(applied, 1);
    // Off the main thread the end of the apply is posted there, and "applied" comes last.
    platform::RunLoop::main().runUntil([] { return KXSharedInstance::sharedIns().uiUpdateState() == 5; },
                                       testing_support::kGiveUp);
    EXPECT_EQ(KXSharedInstance::sharedIns().uiUpdateState(), 5);
    EXPECT_EQ(uiEntries(), std::vector<std::string>{"p1"});
    EXPECT_EQ(readText(installed("main/index.html")), "<html>v2</html>");
    EXPECT_TRUE(KXUiInitController::isInit());
    EXPECT_TRUE(KXUiInitController::checkIntegrity());
}

}  // namespace
