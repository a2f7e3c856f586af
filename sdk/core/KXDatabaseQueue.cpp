#include "sdk/core/KXDatabaseQueue.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

void report(const char* what, const std::exception& error) {
    platform::Console::logf("SDK database: %s: %s", what, error.what());
}

// Makes the folders that are missing, owner-only.
bool makeFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return true;
    if (!makeFolders(folder.parent_path())) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return true;
}

// The database file exists and is owner-only.
bool prepareFile(const std::filesystem::path& file) {
    if (!makeFolders(file.parent_path())) return false;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool owned = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return owned;
}

void bindAll(SQLite::Statement& statement, const SqlArguments& args) {
    int index = 1;
    for (const SqlValue& value : args) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>) {
                    statement.bind(index);
                } else if constexpr (std::is_same_v<T, platform::Bytes>) {
                    static const uint8_t kEmpty = 0;
                    statement.bind(index, v.empty() ? &kEmpty : v.data(), static_cast<int>(v.size()));
                } else {
                    statement.bind(index, v);
                }
            },
            value.storage());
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
            return SqlValue();
    }
}

}  // namespace

// --- SqlValue ---------------------------------------------------------------------------------

int64_t SqlValue::asInt64() const {
    if (const auto* n = std::get_if<int64_t>(&value_)) return *n;
    if (const auto* d = std::get_if<double>(&value_)) return static_cast<int64_t>(*d);
    if (const auto* text = std::get_if<std::string>(&value_)) {
        int64_t number = 0;
        std::from_chars(text->data(), text->data() + text->size(), number);
        return number;
    }
    return 0;
}

std::string SqlValue::asText() const {
    if (const auto* text = std::get_if<std::string>(&value_)) return *text;
    if (const auto* bytes = std::get_if<platform::Bytes>(&value_)) return std::string(bytes->begin(), bytes->end());
    if (const auto* n = std::get_if<int64_t>(&value_)) return std::to_string(*n);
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
    if (at_ + 1 >= static_cast<std::ptrdiff_t>(rows_.size())) {
        at_ = static_cast<std::ptrdiff_t>(rows_.size());
        return false;
    }
    ++at_;
    return true;
}

const SqlValue& SqlRows::valueForColumn(std::string_view column) const {
    static const SqlValue kNull;
    if (at_ < 0 || at_ >= static_cast<std::ptrdiff_t>(rows_.size())) return kNull;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (sameName(columns_[i], column)) return rows_[static_cast<size_t>(at_)][i];
    }
    return kNull;
}

int32_t SqlRows::intForColumn(std::string_view column) const {
    return static_cast<int32_t>(longForColumn(column));
}

// --- KXDatabaseQueue ------------------------------------------------------------------------

KXDatabaseQueue::KXDatabaseQueue(std::filesystem::path file) : file_(std::move(file)) {}

KXDatabaseQueue::~KXDatabaseQueue() = default;

std::filesystem::path KXDatabaseQueue::defaultFile() {
    return platform::UserDefaults::standardHome() / "Documents" / "kxgame.db";
}

std::optional<std::string> KXDatabaseQueue::quotedIdentifier(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return std::nullopt;
    }
    return "\"" + std::string(name) + "\"";
}

bool KXDatabaseQueue::openLocked() {
    if (database_) return true;
    if (openFailed_) return false;
    try {
        if (!prepareFile(file_)) {
            platform::Console::logf("SDK database: cannot make %s: %s", file_.c_str(), std::strerror(errno));
            openFailed_ = true;
            return false;
        }
        database_ = std::make_unique<SQLite::Database>(file_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                       kBusyTimeoutMillis);
        return true;
    } catch (const std::exception& error) {
        report("cannot open the database", error);
        openFailed_ = true;
        return false;
    }
}

bool KXDatabaseQueue::execPlainLocked(const char* sql) {
    try {
        database_->exec(sql);
        return true;
    } catch (const std::exception& error) {
        report(sql, error);
        return false;
    }
}

namespace {

// Only the first statement of a text is ever run; a text with more is refused whole.
bool isOneStatement(sqlite3* handle, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &statement, &tail);
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK) return true;  // the real prepare reports the error
    for (const char* p = tail; p != nullptr && p < sql.data() + sql.size(); ++p) {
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
    if (changes != nullptr) *changes = 0;
    if (!openLocked() || !isOneStatement(database_->getHandle(), sql)) return false;
    try {
        SQLite::Statement statement(*database_, std::string(sql));
        bindAll(statement, args);
        while (statement.executeStep()) {
        }
        if (changes != nullptr) *changes = database_->getChanges();
        return true;
    } catch (const std::exception& error) {
        report("update failed", error);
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
        if (rows.empty()) return std::nullopt;
        return SqlRows(std::move(columns), std::move(rows));
    } catch (const std::exception& error) {
        report("query failed", error);
        return std::nullopt;
    }
}

bool KXDatabaseQueue::inTransaction(const std::function<bool()>& body) {
    std::lock_guard lock(mutex_);
    if (!openLocked()) return false;
    if (inTransaction_) return body();
    if (!execPlainLocked("BEGIN IMMEDIATE")) return false;
    inTransaction_ = true;
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
        inTransaction_ = false;
        execPlainLocked("ROLLBACK");
        throw;
    }
    inTransaction_ = false;
    if (ok && execPlainLocked("COMMIT")) return true;
    execPlainLocked("ROLLBACK");
    return false;
}
