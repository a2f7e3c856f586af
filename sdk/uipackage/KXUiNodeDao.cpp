/*
 * Stores UI project nodes in the "uiNode" table through the KXBaseDao queue helpers, turning each
 * row into a KXUiNodeModel. The constructor creates the table when it is missing. Queries bind
 * their values as parameters and return rows in rowid order. Adding nodes and applying node
 * changes each run as one transaction, while deletes run as single statements. specialUpdateNodes
 * looks each node up before choosing insert or update, so it sees the table as it stood before its
 * own batch.
 */
#include "sdk/uipackage/KXUiNodeDao.h"

namespace {

KXUiNodeModel nodeFromRow(const SqlRows& row) {
    KXUiNodeModel node(row.intForColumn("projectId"), row.stringForColumn("name"), row.intForColumn("isValid"),
                       row.stringForColumn("entry"), row.stringForColumn("version"));
    // Set apart because the constructor takes no id.
    node.nodeId = row.intForColumn("nodeId");
    return node;
}

}  // namespace

std::unique_ptr<KXUiNodeDao> KXUiNodeDao::uiNodeDao() {
    return std::make_unique<KXUiNodeDao>();
}

KXUiNodeDao::KXUiNodeDao(std::shared_ptr<KXDatabaseQueue> queue) : KXBaseDao(kTableName) {
    // A null queue keeps the base class's default queue.
    if (queue) setDbQueue(std::move(queue));
    initTable();
}

void KXUiNodeDao::initTable() {
    if (isTableExist()) return;
    queueUpdateIndatabaseWithSql("CREATE TABLE IF NOT EXISTS " + quotedTable() +
                                 " (nodeId INTEGER PRIMARY KEY AUTOINCREMENT, projectId INTEGER, name TEXT,"
                                 " isValid INTEGER, entry TEXT, version TEXT)");
}

std::vector<KXUiNodeModel> KXUiNodeDao::getIsValidUiNodesByProjectId(int32_t projectId) {
    std::vector<KXUiNodeModel> nodes;
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql(
        "SELECT * FROM " + quotedTable() + " WHERE projectId = ? AND isValid = 1 ORDER BY rowid", {projectId});
    while (rows && rows->next())
        nodes.push_back(nodeFromRow(*rows));
    return nodes;
}

std::optional<KXUiNodeModel> KXUiNodeDao::getIsValidUiNodesByProjectId(int32_t projectId, std::string_view nodeName) {
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql(
        "SELECT * FROM " + quotedTable() + " WHERE projectId = ? AND isValid = 1 AND name = ? ORDER BY rowid LIMIT 1",
        {projectId, nodeName});
    // The earliest matching valid row, or nullopt when the query fails or finds none.
    if (!rows || !rows->next()) return std::nullopt;
    return nodeFromRow(*rows);
}

bool KXUiNodeDao::addUiNodes(const std::vector<KXUiNodeModel>& nodes) {
    std::vector<SqlBatchEntry> batch;
    for (const KXUiNodeModel& node : nodes)
        batch.push_back(createArgumentsDictionary(
            "INSERT INTO " + quotedTable() + " (projectId, name, isValid, entry, version) VALUES (?, ?, ?, ?, ?)",
            {node.projectId, node.name, node.isValid, node.entry, node.version}));
    return queueUpdateinTransaction(batch);
}

bool KXUiNodeDao::specialUpdateNodes(const std::vector<KXUiNodeModel>& nodes) {
    std::vector<SqlBatchEntry> batch;
    for (const KXUiNodeModel& node : nodes) {
        if (node.isValid == 0) {
            // Deleted at once, outside the transaction and with the result ignored, so a later
            // failing batch does not bring the rows back.
            deleteNodesByProjectId(node.projectId, node.name);
            continue;
        }
        // Existence is judged among valid rows only.
        if (!getIsValidUiNodesByProjectId(node.projectId, node.name)) {
            batch.push_back(createArgumentsDictionary(
                "INSERT INTO " + quotedTable() + " (projectId, name, isValid, entry, version) VALUES (?, ?, ?, ?, ?)",
                {node.projectId, node.name, node.isValid, node.entry, node.version}));
        } else {
            batch.push_back(createArgumentsDictionary(
                "UPDATE " + quotedTable() + " SET isValid = ?, entry = ?, version = ? WHERE projectId = ? AND name = ?",
                {node.isValid, node.entry, node.version, node.projectId, node.name}));
        }
    }
    return queueUpdateinTransaction(batch);
}

bool KXUiNodeDao::deleteNodesByProjectId(int32_t projectId, std::string_view nodeName) {
    return queueUpdateIndatabaseWithSql("DELETE FROM " + quotedTable() + " WHERE projectId = ? AND name = ?",
                                        {projectId, nodeName});
}

bool KXUiNodeDao::deleteNodesNotBelongToProjectId(int32_t projectId) {
    // Leaves only the given project's nodes.
    return queueUpdateIndatabaseWithSql("DELETE FROM " + quotedTable() + " WHERE projectId <> ?", {projectId});
}
