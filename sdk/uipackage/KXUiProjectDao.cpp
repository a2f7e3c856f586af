/*
 * Stores UI project rows in one table through KXBaseDao's queued SQL helpers. The constructor
 * creates the table when it is missing. Every lookup goes through first(), which returns the
 * earliest matching row by rowid. Writes return the helper's success flag. updateUiProject and
 * updateNeedUiProjectIsValid check that the row exists first, so an unknown id gives false without
 * touching the table. updateNeedUiProjectIsValid is what an apply uses to commit the project it
 * just swapped in.
 */
#include "sdk/uipackage/KXUiProjectDao.h"

namespace {

// projectId is set after construction because the model's constructor takes only name, isValid and
// state.
KXUiProjectModel projectFromRow(const SqlRows& row) {
    KXUiProjectModel project(row.stringForColumn("name"), row.intForColumn("isValid"), row.intForColumn("state"));
    project.projectId = row.intForColumn("projectId");
    return project;
}

}  // namespace

std::unique_ptr<KXUiProjectDao> KXUiProjectDao::uiProjectDao() {
    return std::make_unique<KXUiProjectDao>();
}

KXUiProjectDao::KXUiProjectDao(std::shared_ptr<KXDatabaseQueue> queue) : KXBaseDao(kTableName) {
    // A null queue leaves the base class's queue as it is, and the table check below then runs on
    // whichever queue is set; setting the queue must come first.
    if (queue) setDbQueue(std::move(queue));
    initTable();
}

void KXUiProjectDao::initTable() {
    if (isTableExist()) return;
    queueUpdateIndatabaseWithSql("CREATE TABLE IF NOT EXISTS " + quotedTable() +
                                 " (projectId INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, isValid INTEGER,"
                                 " state INTEGER)");
}

std::optional<KXUiProjectModel> KXUiProjectDao::first(const std::string& where, const SqlArguments& args) {
    std::optional<SqlRows> rows =
        queueQueryIndatabaseWithSql("SELECT * FROM " + quotedTable() + where + " ORDER BY rowid LIMIT 1", args);
    // No result set and no row both give nullopt, so a failed query cannot be told apart from no
    // match.
    if (!rows || !rows->next()) return std::nullopt;
    return projectFromRow(*rows);
}

int32_t KXUiProjectDao::getLastUiProjectId() {
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql("SELECT MAX(projectId) AS last FROM " + quotedTable());
    if (!rows || !rows->next()) return 0;
    return rows->intForColumn("last");
}

std::optional<KXUiProjectModel> KXUiProjectDao::getLastUiProject() {
    return getUiProjectWithId(getLastUiProjectId());
}

std::optional<KXUiProjectModel> KXUiProjectDao::getUiProjectWithId(int32_t projectId) {
    // AUTOINCREMENT ids start at 1, so 0 (an unstored model, or getLastUiProjectId on an empty
    // table) and negatives skip the query.
    if (projectId < 1) return std::nullopt;
    return first(" WHERE projectId = ?", {projectId});
}

std::optional<KXUiProjectModel> KXUiProjectDao::getValidUiProject() {
    return first(" WHERE isValid = 1", {});
}

std::optional<KXUiProjectModel> KXUiProjectDao::getNeedUpdateUiProject() {
    return first(" WHERE state = 1", {});
}

bool KXUiProjectDao::updateUiProject(const KXUiProjectModel& project) {
    // An UPDATE that matches no row would still report success, hence the lookup first.
    if (!getUiProjectWithId(project.projectId)) return false;
    return queueUpdateIndatabaseWithSql("UPDATE " + quotedTable() + " SET isValid = ?, state = ? WHERE projectId = ?",
                                        {project.isValid, project.state, project.projectId});
}

bool KXUiProjectDao::addUiProject(const KXUiProjectModel& project) {
    return queueUpdateIndatabaseWithSql("INSERT INTO " + quotedTable() + " (name, isValid, state) VALUES (?, ?, ?)",
                                        {project.name, project.isValid, project.state});
}

bool KXUiProjectDao::updateNeedUiProjectIsValid(int32_t projectId) {
    if (!getUiProjectWithId(projectId)) return false;
    // The delete runs before the update inside the one transaction. Example: with rows 3 and 7 and
    // projectId 7, only row 7 remains, now isValid 1 and state 0.
    return queueUpdateinTransaction(
        {createArgumentsDictionary("DELETE FROM " + quotedTable() + " WHERE projectId <> ?", {projectId}),
         createArgumentsDictionary("UPDATE " + quotedTable() + " SET isValid = 1, state = 0 WHERE projectId = ?",
                                   {projectId})});
}

bool KXUiProjectDao::deleteProjectById(int32_t projectId) {
    return queueUpdateIndatabaseWithSql("DELETE FROM " + quotedTable() + " WHERE projectId = ?", {projectId});
}
