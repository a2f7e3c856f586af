// The UI package tables: projects, nodes and update tasks, the project switch, the apply
// step's node changes, and names with quotes.
#include <gtest/gtest.h>

#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/uipackage/KXUiUpdateTaskDao.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

// Only the SDK set-up is used; these tests touch the tables directly, with no package on disk.
class UiPackageTablesTest : public sdktest::SdkTest {};

TEST_F(UiPackageTablesTest, ProjectsAndTheSwitchToAnUpdatedOne) {
    auto projects = KXUiProjectDao::uiProjectDao();
    EXPECT_EQ(projects->getLastUiProjectId(), 0);
    EXPECT_FALSE(projects->getLastUiProject());
    EXPECT_FALSE(projects->getValidUiProject());
    EXPECT_FALSE(projects->getUiProjectWithId(0));

    ASSERT_TRUE(projects->addUiProject(KXUiProjectModel("base", 1, 0)));
    ASSERT_TRUE(projects->addUiProject(KXUiProjectModel("also-valid", 1, 0)));
    ASSERT_TRUE(projects->addUiProject(KXUiProjectModel("next", 0, 1)));
    // Ids start at 1 in insertion order, so the third project gets 3.
    EXPECT_EQ(projects->getLastUiProjectId(), 3);
    EXPECT_EQ(projects->getValidUiProject()->name, "base");  // the first in table order
    EXPECT_EQ(projects->getNeedUpdateUiProject()->name, "next");
    EXPECT_EQ(projects->getLastUiProject()->description(), "projectId=3, name=next, isValid=0, state=1");

    KXUiProjectModel missing("x", 1, 1);
    missing.projectId = 99;
    // Updating an id no row holds fails, and it adds no row, since the last id stays 3.
    EXPECT_FALSE(projects->updateUiProject(missing));
    EXPECT_FALSE(projects->updateNeedUiProjectIsValid(99));
    EXPECT_EQ(projects->getLastUiProjectId(), 3);

    // Switching to project 3 makes it valid with state 0, removes project 1's row and leaves no
    // project pending.
    EXPECT_TRUE(projects->updateNeedUiProjectIsValid(3));
    // A fresh object per task sees the same file.
    auto later = KXUiProjectDao::uiProjectDao();
    const std::optional<KXUiProjectModel> valid = later->getValidUiProject();
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->projectId, 3);
    EXPECT_EQ(valid->state, 0);
    EXPECT_FALSE(later->getUiProjectWithId(1));
    EXPECT_FALSE(later->getNeedUpdateUiProject());
    EXPECT_TRUE(later->deleteProjectById(3));
    EXPECT_FALSE(later->getValidUiProject());
}

TEST_F(UiPackageTablesTest, NodesAndTheApplyStepsChanges) {
    auto nodes = KXUiNodeDao::uiNodeDao();
    // Nodes are keyed by project id and name. The same name under two projects is kept apart, and
    // quotes in a name round-trip.
    ASSERT_TRUE(nodes->addUiNodes({KXUiNodeModel(1, "login", 1, "index.html", "1.0"),
                                   KXUiNodeModel(1, "pay\"'s", 1, "", "1.0"),
                                   KXUiNodeModel(2, "login", 1, "index.html", "0.9")}));
    EXPECT_EQ(nodes->getIsValidUiNodesByProjectId(1).size(), 2u);
    EXPECT_EQ(nodes->getIsValidUiNodesByProjectId(1, "pay\"'s")->name, "pay\"'s");
    // An empty batch is refused.
    EXPECT_FALSE(nodes->addUiNodes({}));

    // login is changed in place (it keeps nodeId 1), the pay node with isValid 0 is removed and
    // center is added at the end.
    ASSERT_TRUE(nodes->specialUpdateNodes({KXUiNodeModel(1, "login", 1, "main.html", "1.1"),
                                           KXUiNodeModel(1, "pay\"'s", 0, "", ""),
                                           KXUiNodeModel(1, "center", 1, "c.html", "1.0")}));
    const std::vector<KXUiNodeModel> now = nodes->getIsValidUiNodesByProjectId(1);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].description(), "nodeId=1, projectId=1, name=login, isValid=1, entry=main.html version=1.1");
    EXPECT_EQ(now[1].name, "center");

    // A removal happens even when the batch after it fails (here: it is empty).
    EXPECT_FALSE(nodes->specialUpdateNodes({KXUiNodeModel(1, "center", 0, "", "")}));
    EXPECT_FALSE(nodes->getIsValidUiNodesByProjectId(1, "center"));

    // Only project 1's nodes remain; project 2's login is dropped.
    EXPECT_TRUE(nodes->deleteNodesNotBelongToProjectId(1));
    EXPECT_TRUE(nodes->getIsValidUiNodesByProjectId(2).empty());
    EXPECT_TRUE(nodes->clearTableData());
    EXPECT_TRUE(nodes->getIsValidUiNodesByProjectId(1).empty());
}

TEST_F(UiPackageTablesTest, TasksReadBackInTheirOrderWithTheirActions) {
    auto tasks = KXUiUpdateTaskDao::uiUpdateTaskDao();
    // Tasks read back in insertion order, so this one gets taskId 1.
    ASSERT_TRUE(tasks->addUpdateTask(KXUiUpdateTaskModel(4, "login", "/tmp/login.zip", "index.html", 0, "2.0")));
    // A removal task carries only the project id and node name. Its path, entry and version read
    // back empty.
    ASSERT_TRUE(tasks->addUpdateTask(KXUiUpdateTaskModel::initDeleteActionModel(4, "old")));
    const std::vector<KXUiUpdateTaskModel> all = tasks->getAllUpdateTasks();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].description(),
              "taskId=1, projectId=4, nodeName=login, path=/tmp/login.zip, action=0, entry=index.html newVersion=2.0");
    EXPECT_EQ(all[1].actionType, KXUiUpdateTaskModel::kDelete);
    EXPECT_EQ(all[1].path, "");
    EXPECT_EQ(all[1].entry, "");
    EXPECT_EQ(all[1].newVersion, "");
    EXPECT_TRUE(tasks->clearTableData());
    EXPECT_TRUE(tasks->getAllUpdateTasks().empty());
}

}  // namespace
