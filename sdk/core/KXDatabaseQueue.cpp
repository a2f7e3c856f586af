/*
 * Holds the SDK's SQLite layer: value conversions, a row cursor, and the per-file queues that run
 * statements. A call to update or query takes the queue's recursive lock, opens the connection on
 * first use (owner-only file, quick_check, setting a damaged file aside once), refuses text
 * holding a second statement, binds the arguments in order and reads every row into an SqlRows.
 * Failures go through failedLocked, which sets a damaged file aside at once, or, inside a
 * transaction, remembers the damage until endTransactionLocked has rolled back. Once openFailed_
 * is set, every later statement on that queue fails without touching the file.
 */
#include "sdk/core/KXDatabaseQueue.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <map>

#include "platform/foundation/Console.h"
#include "platform/foundation/PrivateFile.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// ASCII only and independent of the locale; any other byte is returned unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names of different lengths differ, so "id" never matches "ID_2", while "Name" and "NAME" are the
// same.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

void report(const char* what, const std::exception& error) {
    platform::Console::logf("SDK database: %s: %s", what, error.what());
}

// SQLite's word that the file is not a sound database.
bool isDamage(const std::exception& error) {
    const auto* failure = dynamic_cast<const SQLite::Exception*>(&error);
    if (failure == nullptr) return false;
    // The low byte of SQLite's error code is the primary result code, so an extended code of a
    // corruption still counts as damage.
    const int code = failure->getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// The key of a file in the table of queues: the same file by any spelling of its path.
std::string fileKey(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    // Both calls share one error code: if either fails, the key is the lexically normalised
    // absolute path, so "dir/../kxgame.db" and "kxgame.db" still meet under one key.
    return (error ? absolute.lexically_normal() : canonical).string();
}

// A side file of SQLite ("-journal", "-wal") follows the database it belongs to.
void moveSideFile(const std::filesystem::path& file, const std::filesystem::path& aside, const char* suffix) {
    const std::string from = file.string() + suffix;
    const std::string to = aside.string() + suffix;
    // The result of rename is not checked, so a side file that does not exist leaves nothing
    // behind and stops nothing.
    std::rename(from.c_str(), to.c_str());
}

void bindAll(SQLite::Statement& statement, const SqlArguments& args) {
    int index = 1;
    for (const SqlValue& value : args) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>) {
                    // Binding with no value binds NULL to the placeholder.
                    statement.bind(index);
                } else if constexpr (std::is_same_v<T, platform::Bytes>) {
                    static const uint8_t kEmpty = 0;
                    // sqlite3_bind_blob binds NULL when given a null pointer, and an empty
                    // vector's data() may be null; pointing at a static byte with length 0 stores
                    // an empty blob instead.
                    statement.bind(index, v.empty() ? &kEmpty : v.data(), static_cast<int>(v.size()));
                } else {
                    statement.bind(index, v);
                }
            },
            value.storage());
        // Placeholders are numbered from 1 in the order of the arguments.
        ++index;
    }
}

SqlValue columnValue(const SQLite::Column& column) {
    switch (column.getType()) {
        case SQLITE_INTEGER:
            return SqlValue(static_cast<int64_t>(column.getInt64()));
        case SQLITE_FLOAT:
            return SqlValue(column.getDouble());
        case SQLITE_TEXT:
            return SqlValue(column.getString());
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const uint8_t*>(column.getBlob());
            return SqlValue(platform::Bytes(bytes, bytes + column.getBytes()));
        }
        default:
            // SQLITE_NULL, and any other type, reads as a null value.
            return SqlValue();
    }
}

}  // namespace

// --- SqlValue ---------------------------------------------------------------------------------

int64_t SqlValue::asInt64() const {
    if (const auto* n = std::get_if<int64_t>(&value_)) return *n;
    // The double is truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (const auto* d = std::get_if<double>(&value_)) return static_cast<int64_t>(*d);
    if (const auto* text = std::get_if<std::string>(&value_)) {
        int64_t number = 0;
        // from_chars stops at the first character that is not a digit, so "12abc" gives 12; for
        // "abc", or a number too large for 64 bits, it leaves number at 0.
        std::from_chars(text->data(), text->data() + text->size(), number);
        return number;
    }
    return 0;
}

std::string SqlValue::asText() const {
    if (const auto* text = std::get_if<std::string>(&value_)) return *text;
    if (const auto* bytes = std::get_if<platform::Bytes>(&value_)) return std::string(bytes->begin(), bytes->end());
    if (const auto* n = std::get_if<int64_t>(&value_)) return std::to_string(*n);
    // std::to_string prints six decimals, so 1.5 becomes "1.500000".
    if (const auto* d = std::get_if<double>(&value_)) return std::to_string(*d);
    return {};
}

platform::Bytes SqlValue::asBytes() const {
    if (const auto* bytes = std::get_if<platform::Bytes>(&value_)) return *bytes;
    if (const auto* text = std::get_if<std::string>(&value_)) return platform::Bytes(text->begin(), text->end());
    return {};
}

// --- SqlRows ----------------------------------------------------------------------------------

SqlRows::SqlRows(std::vector<std::string> columns, std::vector<std::vector<SqlValue>> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

bool SqlRows::next() {
    // With two rows, at_ goes from -1 to 0, then to 1, and the third call parks it at 2 and
    // answers false, as does every later call; with no rows the first call already answers false.
    if (at_ + 1 >= static_cast<std::ptrdiff_t>(rows_.size())) {
        at_ = static_cast<std::ptrdiff_t>(rows_.size());
        return false;
    }
    ++at_;
    return true;
}

const SqlValue& SqlRows::valueForColumn(std::string_view column) const {
    // A function-local static, so the reference handed back stays valid after this call returns.
    static const SqlValue kNull;
    if (at_ < 0 || at_ >= static_cast<std::ptrdiff_t>(rows_.size())) return kNull;
    for (size_t i = 0; i < columns_.size(); ++i) {
        // With two columns of the same name, the first one wins.
        if (sameName(columns_[i], column)) return rows_[static_cast<size_t>(at_)][i];
    }
    return kNull;
}

int32_t SqlRows::intForColumn(std::string_view column) const {
    // The cast keeps only the low 32 bits of the 64-bit value.
    return static_cast<int32_t>(longForColumn(column));
}

// --- KXDatabaseQueue ------------------------------------------------------------------------

KXDatabaseQueue::KXDatabaseQueue(Made, std::filesystem::path file) : file_(std::move(file)) {}

namespace {

struct QueueTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<KXDatabaseQueue>> queues;  // guarded by mutex
};

QueueTable& queueTable() {
    // Never deleted, so the table and every queue in it outlive the destruction of statics at
    // exit.
    static auto* table = new QueueTable;  // process lifetime
    return *table;
}

}  // namespace

std::shared_ptr<KXDatabaseQueue> KXDatabaseQueue::forFile(const std::filesystem::path& file) {
    const std::string key = fileKey(file);
    QueueTable& table = queueTable();
    std::lock_guard lock(table.mutex);
    // operator[] inserts an empty pointer for a new key, and the next line fills it under the same
    // lock, so two threads asking at once get the same queue. The queue keeps the caller's
    // spelling of the path, not the key.
    std::shared_ptr<KXDatabaseQueue>& queue = table.queues[key];
    if (!queue) queue = std::make_shared<KXDatabaseQueue>(Made{}, file);
    return queue;
}

void KXDatabaseQueue::forgetAllForTesting() {
    std::map<std::string, std::shared_ptr<KXDatabaseQueue>> forgotten;
    QueueTable& table = queueTable();
    {
        std::lock_guard lock(table.mutex);
        // The queues move out under the lock and are destroyed when forgotten goes out of scope.
        forgotten.swap(table.queues);
    }
    // Connections close here, outside the table's lock, unless someone still holds them.
}

KXDatabaseQueue::~KXDatabaseQueue() = default;

std::filesystem::path KXDatabaseQueue::defaultFile() {
    return platform::UserDefaults::standardHome() / "Documents" / "kxgame.db";
}

std::optional<std::string> KXDatabaseQueue::quotedIdentifier(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // Digits are allowed anywhere except first: "_t1" gives "\"_t1\"", while "1a", "a-b" and
        // "" give nullopt. No accepted name can hold a quote, so nothing needs escaping.
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return std::nullopt;
    }
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.append(1, '"').append(name).append(1, '"');
    return quoted;
}

bool KXDatabaseQueue::openLocked() {
    if (database_) return true;
    if (openFailed_) return false;
    // A damaged file is set aside once and a new one made; a new file that fails too is not
    // set aside again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (connectLocked()) return true;
        if (openFailed_ || attempt > 0) break;
        setAsideLocked(damage_);
    }
    database_.reset();
    openFailed_ = true;
    return false;
}

bool KXDatabaseQueue::connectLocked() {
    std::string problem;
    // A failure here is final for this queue, because openFailed_ is never cleared.
    if (!platform::prepareOwnerOnlyFile(file_, problem)) {
        platform::Console::log("SDK database: cannot make " + problem);
        openFailed_ = true;
        return false;
    }
    try {
        database_ = std::make_unique<SQLite::Database>(
            file_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOFOLLOW,
            kBusyTimeoutMillis);
    } catch (const std::exception& error) {
        platform::Console::log("SDK database: cannot open " + file_.string() + ": " + error.what());
        openFailed_ = true;
        return false;
    }
    // The whole file is looked over once per connection (the SDK's database is small), so
    // that damage shows here, before any table is read or written.
    try {
        SQLite::Statement check(*database_, "PRAGMA quick_check");
        std::string verdict;
        while (check.executeStep())
            verdict += (verdict.empty() ? "" : "; ") + check.getColumn(0).getString();
        if (verdict == "ok") return true;
        damage_ = verdict.empty() ? "no answer to its check" : verdict;
    } catch (const std::exception& error) {
        if (!isDamage(error)) return true;  // busy, say: the statements will tell
        damage_ = error.what();
    }
    // The connection is closed before openLocked renames the file.
    database_.reset();
    return false;
}

void KXDatabaseQueue::setAsideLocked(std::string why) {
    database_.reset();
    // The reason is handed over in why, so endTransactionLocked will not set the file aside a
    // second time.
    damage_.clear();
    const std::optional<std::filesystem::path> aside = platform::moveAside(file_);
    if (!aside) {
        platform::Console::log("SDK database: " + file_.string() + " is damaged (" + why +
                               ") and cannot be moved aside");
        openFailed_ = true;
        return;
    }
    moveSideFile(file_, *aside, "-journal");
    moveSideFile(file_, *aside, "-wal");
    ::unlink((file_.string() + "-shm").c_str());
    platform::Console::logf("SDK database: %s is damaged (%s); kept it as %s and made a new one",
                            file_.c_str(), why.c_str(), aside->c_str());
}

void KXDatabaseQueue::failedLocked(const char* what, const std::exception& error) {
    report(what, error);
    if (!isDamage(error)) return;
    damage_ = error.what();
    // Inside a transaction the connection is still needed for ROLLBACK, so only damage_ is noted
    // here and endTransactionLocked sets the file aside.
    if (!inTransaction_) setAsideLocked(damage_);
}

bool KXDatabaseQueue::endTransactionLocked(bool commit) {
    const bool committed = commit && execPlainLocked("COMMIT");
    // A commit that was not asked for, or a COMMIT that failed, is rolled back.
    if (!committed) execPlainLocked("ROLLBACK");
    inTransaction_ = false;
    // inTransaction_ is already false here, so damage noticed by COMMIT or ROLLBACK is acted on
    // now.
    if (!damage_.empty()) setAsideLocked(damage_);
    return committed;
}

bool KXDatabaseQueue::execPlainLocked(const char* sql) {
    // No connection is left after the file was set aside inside a transaction, so the remaining
    // statements simply fail.
    if (!database_) return false;
    try {
        database_->exec(sql);
        return true;
    } catch (const std::exception& error) {
        failedLocked(sql, error);
        return false;
    }
}

namespace {

// Only the first statement of a text is ever run; a text with more is refused whole.
bool isOneStatement(sqlite3* handle, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // The statement is prepared only to learn where the first one ends; finalizing a null
    // statement does nothing.
    const int rc = sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK) return true;  // the real prepare reports the error
    for (const char* p = tail; p != nullptr && p < sql.data() + sql.size(); ++p) {
        // Only whitespace and semicolons may follow the first statement: "SELECT 1; ;" passes,
        // while "SELECT 1; DELETE FROM t" is refused, and so is a trailing "-- note".
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            platform::Console::log("SDK database: a statement text holds more than one statement; refused");
            return false;
        }
    }
    return true;
}

}  // namespace

bool KXDatabaseQueue::update(std::string_view sql, const SqlArguments& args, int* changes) {
    std::lock_guard lock(mutex_);
    // Reset first, so every failure leaves 0 behind.
    if (changes != nullptr) *changes = 0;
    if (!openLocked() || !isOneStatement(database_->getHandle(), sql)) return false;
    try {
        SQLite::Statement statement(*database_, std::string(sql));
        bindAll(statement, args);
        // Steps until done, so a statement that yields rows is still run to its end.
        while (statement.executeStep()) {
        }
        // The lock is held, so the count is this statement's and not another thread's.
        if (changes != nullptr) *changes = database_->getChanges();
        return true;
    } catch (const std::exception& error) {
        failedLocked("update failed", error);
        return false;
    }
}

std::optional<SqlRows> KXDatabaseQueue::query(std::string_view sql, const SqlArguments& args) {
    std::lock_guard lock(mutex_);
    if (!openLocked() || !isOneStatement(database_->getHandle(), sql)) return std::nullopt;
    try {
        SQLite::Statement statement(*database_, std::string(sql));
        bindAll(statement, args);
        std::vector<std::string> columns;
        for (int i = 0; i < statement.getColumnCount(); ++i)
            columns.emplace_back(statement.getColumnName(i));
        std::vector<std::vector<SqlValue>> rows;
        while (statement.executeStep()) {
            std::vector<SqlValue> row;
            row.reserve(columns.size());
            for (int i = 0; i < statement.getColumnCount(); ++i)
                row.push_back(columnValue(statement.getColumn(i)));
            rows.push_back(std::move(row));
        }
        // A query that yields no rows gives nullopt, just as a failing one does.
        if (rows.empty()) return std::nullopt;
        return SqlRows(std::move(columns), std::move(rows));
    } catch (const std::exception& error) {
        failedLocked("query failed", error);
        return std::nullopt;
    }
}

bool KXDatabaseQueue::inTransaction(const std::function<bool()>& body) {
    // The mutex is recursive, so the body's own update and query calls on this thread take it
    // again, while other threads wait until the whole transaction ends.
    std::lock_guard lock(mutex_);
    if (!openLocked()) return false;
    // A nested call runs its body inside the outer transaction and hands back the body's answer;
    // only the outermost call commits or rolls back.
    if (inTransaction_) return body();
    // BEGIN IMMEDIATE takes the write lock at once, waiting up to the busy timeout.
    if (!execPlainLocked("BEGIN IMMEDIATE")) return false;
    inTransaction_ = true;
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
        endTransactionLocked(false);
        // A body that throws is rolled back before the exception goes on.
        throw;
    }
    return endTransactionLocked(ok);
}
