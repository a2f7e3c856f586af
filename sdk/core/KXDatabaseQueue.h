// The SDK's database layer over SQLite: one queue, with one connection, per database file in
// the process (forFile), shared by every table on that file; its statements run one at a
// time under the queue's lock while the caller waits. Every value reaches the database bound
// to a "?" placeholder; statement texts are the callers' constants, one statement per call
// (text after the first statement is refused). A connection waits up to a busy timeout for
// another process's lock, and writes grouped in a transaction start with BEGIN IMMEDIATE, so
// two processes never both hold a read lock they must upgrade. A transaction whose body
// fails is rolled back whole.
//
// The file and its folders are made owner-only (file 0600, new folders 0700) before the
// first connection; once the file may be in use it is never opened outside SQLite (closing
// any descriptor of it would drop the locks of the process's connection), and a symbolic
// link in its place is not followed. A file SQLite reports as malformed is kept aside as
// "<file>.damaged" and a new one is made, with one line on the console. Any thread may use a
// queue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Bytes.h"

namespace SQLite {
class Database;
}

// A value for a placeholder or read from a column: null, an integer (flags as 0 or 1), a
// double, text or bytes.
class SqlValue {
  public:
    using Storage = std::variant<std::nullptr_t, int64_t, double, std::string, platform::Bytes>;

    SqlValue() : value_(nullptr) {}
    SqlValue(std::nullptr_t) : value_(nullptr) {}
    SqlValue(bool flag) : value_(int64_t{flag ? 1 : 0}) {}
    SqlValue(int32_t number) : value_(int64_t{number}) {}
    SqlValue(int64_t number) : value_(number) {}
    SqlValue(double number) : value_(number) {}
    SqlValue(const char* text) : value_(std::string(text)) {}
    SqlValue(std::string text) : value_(std::move(text)) {}
    SqlValue(std::string_view text) : value_(std::string(text)) {}
    SqlValue(platform::Bytes bytes) : value_(std::move(bytes)) {}

    const Storage& storage() const { return value_; }
    bool isNull() const { return std::holds_alternative<std::nullptr_t>(value_); }
    // Integers as they are, doubles truncated, text read as a decimal number; else 0.
    int64_t asInt64() const;
    // Text as it is, bytes as UTF-8 text, numbers in decimal; null as "".
    std::string asText() const;
    // Bytes as they are, text as its bytes; else empty.
    platform::Bytes asBytes() const;

  private:
    Storage value_;
};

using SqlArguments = std::vector<SqlValue>;

// One statement of a batch with its values.
struct SqlBatchEntry {
    std::string sql;
    SqlArguments args;
};

// The rows of a query, all read at once, with a cursor that starts before the first.
class SqlRows {
  public:
    SqlRows(std::vector<std::string> columns, std::vector<std::vector<SqlValue>> rows);

    std::size_t rowCount() const { return rows_.size(); }
    // Moves to the next row; false after the last.
    bool next();

    // Values of the current row by column name (compared without regard to case); a column that
    // is not there reads as null.
    const SqlValue& valueForColumn(std::string_view column) const;
    bool columnIsNull(std::string_view column) const { return valueForColumn(column).isNull(); }
    std::string stringForColumn(std::string_view column) const { return valueForColumn(column).asText(); }
    int64_t longForColumn(std::string_view column) const { return valueForColumn(column).asInt64(); }
    int32_t intForColumn(std::string_view column) const;
    bool boolForColumn(std::string_view column) const { return longForColumn(column) != 0; }
    platform::Bytes dataForColumn(std::string_view column) const { return valueForColumn(column).asBytes(); }

  private:
    std::vector<std::string> columns_;
    std::vector<std::vector<SqlValue>> rows_;
    std::ptrdiff_t at_ = -1;
};

class KXDatabaseQueue {
    struct Made {};

  public:
    static constexpr int kBusyTimeoutMillis = 5000;

    // The process's queue on the file, made on first use and kept until the process ends, so
    // that its connection (opened and looked over with the first statement) serves every
    // table object made on the file later.
    static std::shared_ptr<KXDatabaseQueue> forFile(const std::filesystem::path& file);
    // Lets go of every queue, so that the next forFile opens the file afresh (tests, which
    // move to a new home for each case); a queue closes when its last holder lets go.
    static void forgetAllForTesting();

    KXDatabaseQueue(Made, std::filesystem::path file);
    ~KXDatabaseQueue();
    KXDatabaseQueue(const KXDatabaseQueue&) = delete;
    KXDatabaseQueue& operator=(const KXDatabaseQueue&) = delete;

    // The SDK's database: <home>/Documents/kxgame.db, the home being the user defaults' home.
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }

    // Runs one statement; true when the database reported no error. `changes` (when given)
    // receives the number of rows it changed.
    bool update(std::string_view sql, const SqlArguments& args = {}, int* changes = nullptr);
    // Runs one query; its rows when it yields at least one, else nullopt (a failing query,
    // reported on the console, reads as one without rows).
    std::optional<SqlRows> query(std::string_view sql, const SqlArguments& args = {});
    // Runs the body in one BEGIN IMMEDIATE transaction, committed when the body answers true and
    // rolled back whole otherwise. Statements of the body run through this queue as usual;
    // a transaction begun inside the body joins the outer one.
    bool inTransaction(const std::function<bool()>& body);

    // An identifier between double quotes; nullopt unless it is a plain name
    // ([A-Za-z_][A-Za-z0-9_]*), so that no outside text ever becomes statement text.
    static std::optional<std::string> quotedIdentifier(std::string_view name);

  private:
    bool openLocked();
    // Opens the connection; false when the file is damaged (the caller sets it aside).
    bool connectLocked();
    bool execPlainLocked(const char* sql);
    // Commits (when asked and possible) or rolls back; true when committed.
    bool endTransactionLocked(bool commit);
    // Reports a failed statement; a damaged file is set aside (at once, or when the
    // transaction it failed in has ended).
    void failedLocked(const char* what, const std::exception& error);
    void setAsideLocked(std::string why);

    const std::filesystem::path file_;
    std::recursive_mutex mutex_;
    std::unique_ptr<SQLite::Database> database_;  // guarded by mutex_
    // Set when the file proves unusable, which is said once: every statement fails from then on.
    bool openFailed_ = false;                      // guarded by mutex_
    bool inTransaction_ = false;                   // guarded by mutex_
    std::string damage_;                           // guarded by mutex_: why, until set aside
};
