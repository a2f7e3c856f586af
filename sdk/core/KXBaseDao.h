// KXBaseDao: the base of the SDK's data-access objects. Each uses the process's one database
// queue (one connection) on the SDK's database, taken on first use; callers make a new object
// per task.
// The table name is the subclass's constant, the only identifier that ever reaches
// statement text besides the subclass's own column names; every value is bound.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/KXDatabaseQueue.h"

class KXBaseDao {
  public:
    virtual ~KXBaseDao();
    KXBaseDao(const KXBaseDao&) = delete;
    KXBaseDao& operator=(const KXBaseDao&) = delete;

    // Creates or upgrades the table; nothing in the base.
    virtual void initTable() {}

    KXDatabaseQueue& dbQueue();
    void setDbQueue(std::shared_ptr<KXDatabaseQueue> queue);
    const std::string& tableName() const { return m_tableName; }

    // "PRAGMA table_info" of the table yields a row.
    bool isTableExist();
    // One column of the table is named so (compared in lower case).
    bool columnExists(std::string_view tableName, std::string_view columnName);
    // Deletes every row.
    bool clearTableData();

    bool queueUpdateIndatabaseWithSql(std::string_view sql, const SqlArguments& args = {});
    std::optional<SqlRows> queueQueryIndatabaseWithSql(std::string_view sql, const SqlArguments& args = {});
    static SqlBatchEntry createArgumentsDictionary(std::string sql, SqlArguments args = {});
    // Runs the entries in order in one transaction: true when every one ran; false for an
    // empty list, and when one fails, after which the whole batch is rolled back.
    bool queueUpdateinTransaction(const std::vector<SqlBatchEntry>& entries);

  protected:
    // tableName must be a constant plain name; the queue opens on the SDK's database.
    explicit KXBaseDao(std::string_view tableName);
    // The table's name between double quotes, for statement text.
    const std::string& quotedTable() const { return quotedTable_; }

    const std::string m_tableName;

  private:
    std::string quotedTable_;
    std::shared_ptr<KXDatabaseQueue> dbQueue_;
};
