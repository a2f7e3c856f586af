#include "sdk/core/KXBaseDao.h"

#include <algorithm>

#include "platform/foundation/Console.h"

KXBaseDao::KXBaseDao(std::string_view tableName) : m_tableName(tableName) {
    if (std::optional<std::string> quoted = KXDatabaseQueue::quotedIdentifier(tableName)) {
        quotedTable_ = std::move(*quoted);
    } else {
        platform::Console::log("SDK database: a table name is not a plain name; its statements fail");
        // Two double quotes name an empty table, so statements built from it fail rather than
        // carry the raw name.
        quotedTable_ = "\"\"";
    }
}

KXBaseDao::~KXBaseDao() = default;

KXDatabaseQueue& KXBaseDao::dbQueue() {
    // Taken only when none is held, so a queue handed in through setDbQueue before the first use
    // replaces the default one.
    if (!dbQueue_) dbQueue_ = KXDatabaseQueue::forFile(KXDatabaseQueue::defaultFile());
    return *dbQueue_;
}

void KXBaseDao::setDbQueue(std::shared_ptr<KXDatabaseQueue> queue) {
    dbQueue_ = std::move(queue);
}

bool KXBaseDao::isTableExist() {
    return queueQueryIndatabaseWithSql("PRAGMA table_info(" + quotedTable_ + ")").has_value();
}

bool KXBaseDao::columnExists(std::string_view tableName, std::string_view columnName) {
    const std::optional<std::string> table = KXDatabaseQueue::quotedIdentifier(tableName);
    // A name that cannot be quoted answers false without touching the database.
    if (!table) return false;
    std::optional<SqlRows> rows = queueQueryIndatabaseWithSql("PRAGMA table_info(" + *table + ")");
    if (!rows) return false;
    // Lowers ASCII letters only and passes other bytes through, so "UserID" matches "userid".
    auto lowered = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return text;
    };
    const std::string wanted = lowered(std::string(columnName));
    while (rows->next()) {
        if (lowered(rows->stringForColumn("name")) == wanted) return true;
    }
    return false;
}

bool KXBaseDao::clearTableData() {
    return queueUpdateIndatabaseWithSql("DELETE FROM " + quotedTable_);
}

bool KXBaseDao::queueUpdateIndatabaseWithSql(std::string_view sql, const SqlArguments& args) {
    return dbQueue().update(sql, args);
}

std::optional<SqlRows> KXBaseDao::queueQueryIndatabaseWithSql(std::string_view sql, const SqlArguments& args) {
    return dbQueue().query(sql, args);
}

SqlBatchEntry KXBaseDao::createArgumentsDictionary(std::string sql, SqlArguments args) {
    return {std::move(sql), std::move(args)};
}

bool KXBaseDao::queueUpdateinTransaction(const std::vector<SqlBatchEntry>& entries) {
    // An empty batch counts as a failure, not as a trivial success.
    if (entries.empty()) return false;
    KXDatabaseQueue& queue = dbQueue();
    return queue.inTransaction([&] {
        // all_of stops at the first update that fails, so later entries never run, and the false
        // result is what inTransaction receives.
        return std::all_of(entries.begin(), entries.end(),
                           [&](const SqlBatchEntry& entry) { return queue.update(entry.sql, entry.args); });
    });
}
