/*
 * Stores and lists the update tasks in one table through KXBaseDao's queued SQL helpers. The
 * constructor creates the table when it is missing, and addUpdateTask appends one row per task.
 * getAllUpdateTasks returns the rows in rowid order, which is the order an apply runs them in.
 */
#include "sdk/uipackage/KXUiUpdateTaskDao.h"

std::unique_ptr<KXUiUpdateTaskDao> KXUiUpdateTaskDao::uiUpdateTaskDao() {
    return std::make_unique<KXUiUpdateTaskDao>();
}

KXUiUpdateTaskDao::KXUiUpdateTaskDao(std::shared_ptr<KXDatabaseQueue> queue) : KXBaseDao(kTableName) {
    if (queue) setDbQueue(std::move(queue));
    initTable();
}

void KXUiUpdateTaskDao::initTable() {
    if (isTableExist()) return;
    queueUpdateIndatabaseWithSql("CREATE TABLE IF NOT EXISTS " + quotedTable() +
                                 " (taskId INTEGER PRIMARY KEY AUTOINCREMENT, projectId INTEGER, nodeName TEXT,"
                                 " path TEXT, entry TEXT, action TEXT, newVersion TEXT)");
}

std::vector<KXUiUpdateTaskModel> KXUiUpdateTaskDao::getAllUpdateTasks() {
    std::vector<KXUiUpdateTaskModel> tasks;
    // A failed query yields an empty list, the same as having no tasks, and the loop never runs.
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql("SELECT * FROM " + quotedTable() + " ORDER BY rowid");
    while (rows && rows->next()) {
        KXUiUpdateTaskModel task(rows->intForColumn("projectId"), rows->stringForColumn("nodeName"),
                                 rows->stringForColumn("path"), rows->stringForColumn("entry"),
                                 rows->intForColumn("action"), rows->stringForColumn("newVersion"));
        // taskId is not a constructor argument, so it is set afterwards from the row's own key.
        task.taskId = rows->intForColumn("taskId");
        tasks.push_back(std::move(task));
    }
    return tasks;
}

bool KXUiUpdateTaskDao::addUpdateTask(const KXUiUpdateTaskModel& task) {
    // The action column is declared TEXT; the number is written and read back as a number.
    return queueUpdateIndatabaseWithSql("INSERT INTO " + quotedTable() +
                                            " (projectId, nodeName, path, entry, action, newVersion)"
                                            " VALUES (?, ?, ?, ?, ?, ?)",
                                        {task.projectId, task.nodeName, task.path, task.entry, task.actionType,
                                         task.newVersion});
}
