/*
 * Implements record stores on one SQLite table, with a process-wide handle opened lazily for the
 * path built from the current file name and home. Each Rms keeps its own handle, path, root row
 * key and in-memory presence map. Record writes reach the database at once, and the map is updated
 * only after they succeed; the map reaches the root row only through save. deleteRms clears the
 * key and sets a flag, so save writes nothing until setRecord clears the flag again. Database
 * exceptions are caught, logged through report and answered as if nothing were there.
 */
#include "classes/engine/api/Rms.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <charconv>

#include "platform/foundation/Console.h"
#include "platform/foundation/PrivateFile.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

// How long, in milliseconds, SQLite waits on a locked database before a statement fails.
constexpr int kBusyTimeoutMillis = 2000;
constexpr uint8_t kMapPlaceholder = 0x30;

// Process-wide state: the chosen file name, the path the handle was opened for, and the handle
// itself.
struct SharedDatabase {
    std::string fileName = Rms::kDefaultFileName;
    fs::path path;
    std::shared_ptr<SQLite::Database> db;
};

SharedDatabase& shared() {
    static SharedDatabase state;
    return state;
}

void report(const char* operation, const std::exception& error) {
    platform::Console::logf("record store: %s failed: %s", operation, error.what());
}

bool isPlainFileName(std::string_view name) {
    // Rejects names that would point outside the Documents folder, and NUL, which would cut the
    // name short in C string calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Documents owner-only when made here, the file created 0600 before SQLite opens it (a file that
// is there is never opened outside SQLite, and neither a link nor anything but a regular file is
// taken), so the saves are never readable by others.
std::shared_ptr<SQLite::Database> openDatabase(const fs::path& file) {
    std::string problem;
    if (!platform::prepareOwnerOnlyFile(file, problem))
        throw std::runtime_error("cannot use the database file: " + problem);
    auto db = std::make_shared<SQLite::Database>(
        file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOFOLLOW, kBusyTimeoutMillis);
    // IF NOT EXISTS lets the same open serve both a new file and one that already holds stores.
    db->exec(
        "CREATE TABLE IF NOT EXISTS rms (pk INTEGER PRIMARY KEY, rms_name TEXT, is_root INTEGER, "
        "byte_data BLOB)");
    return db;
}

// The database of the current file name, opened on first use and kept while the name and
// the home stay the same.
std::shared_ptr<SQLite::Database> currentDatabase() {
    SharedDatabase& s = shared();
    const fs::path path = Rms::databasePath();
    // Reopened when the name or the home has changed. The old handle is released here, but any Rms
    // that still holds it keeps it alive.
    if (!s.db || s.path != path) {
        s.db.reset();
        s.db = openDatabase(path);
        s.path = path;
    }
    return s.db;
}

platform::Bytes blobOf(const SQLite::Column& column) {
    const auto* data = static_cast<const uint8_t*>(column.getBlob());
    const int size = column.getBytes();
    // A NULL column and a zero-length blob both read as empty bytes.
    if (!data || size <= 0) return {};
    return platform::Bytes(data, data + size);
}

void bindBlob(SQLite::Statement& statement, int index, const platform::Bytes& bytes) {
    // A zero-length blob, not NULL, for an empty record.
    static const uint8_t none = 0;
    // data() of an empty vector may be null, so the static byte gives the bind a real address.
    statement.bind(index, bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()));
}

// Whether rowName is exactly a record row name of the store: "<store>_<digits>_dat".
bool isRecordRowOf(std::string_view rowName, std::string_view store) {
    // The row name needs "_", at least one digit and "_dat" after the store name. Example: store
    // "a" and row "a_12_dat" give rest "_12_dat" and digits "12".
    if (rowName.size() <= store.size() + 5 || !rowName.starts_with(store)) return false;
    std::string_view rest = rowName.substr(store.size());
    if (rest.front() != '_' || !rest.ends_with("_dat")) return false;
    std::string_view digits = rest.substr(1, rest.size() - 5);
    if (digits.empty()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

int64_t maxRecordIndex() {
    // Read on every check, so a changed setting also applies to stores that are already open.
    return platform::Settings::current()->getInt("rms.maxRecordIndex", Rms::kDefaultMaxRecordIndex);
}

}  // namespace

void Rms::setRmsSQLBaseFileName(std::string_view fileName) {
    if (!isPlainFileName(fileName)) {
        platform::Console::log(
            "record store: the database name must be a plain file name; keeping the current one");
        return;
    }
    shared().fileName = std::string(fileName);
}

const std::string& Rms::rmsSQLBaseFileName() {
    return shared().fileName;
}

fs::path Rms::databasePath() {
    return platform::UserDefaults::standardHome() / "Documents" / shared().fileName;
}

void Rms::reset() {
    // Replaces the whole state, dropping the shared handle and restoring the default file name.
    shared() = SharedDatabase();
}

std::shared_ptr<Rms> Rms::openRms(std::string_view rmsName) {
    try {
        std::shared_ptr<SQLite::Database> db = currentDatabase();
        const std::string name(rmsName);
        SQLite::Statement find(*db,
                               "SELECT pk, byte_data FROM rms WHERE rms_name = ? AND is_root = 1 "
                               "ORDER BY pk LIMIT 1");
        find.bind(1, name);
        // ORDER BY pk takes the oldest root row when several share the name.
        if (find.executeStep()) {
            return std::shared_ptr<Rms>(
                new Rms(db, shared().path, name, find.getColumn(0).getInt64(), blobOf(find.getColumn(1))));
        }
        // A new store's placeholder map is written at once, so isRmsExist finds the store before
        // any save.
        const platform::Bytes map{kMapPlaceholder};
        SQLite::Statement insert(*db, "INSERT INTO rms (rms_name, is_root, byte_data) VALUES (?, 1, ?)");
        insert.bind(1, name);
        bindBlob(insert, 2, map);
        insert.exec();
        // The last insert rowid belongs to this connection, so it is the root row just inserted.
        return std::shared_ptr<Rms>(new Rms(db, shared().path, name, db->getLastInsertRowid(), map));
    } catch (const std::exception& error) {
        report("openRms", error);
        return nullptr;
    }
}

bool Rms::isRmsExist(std::string_view rmsName) {
    try {
        std::shared_ptr<SQLite::Database> db = currentDatabase();
        SQLite::Statement find(*db, "SELECT 1 FROM rms WHERE rms_name = ? AND is_root = 1 LIMIT 1");
        find.bind(1, std::string(rmsName));
        return find.executeStep();
    } catch (const std::exception& error) {
        report("isRmsExist", error);
        return false;
    }
}

Rms::Rms(std::shared_ptr<SQLite::Database> db, fs::path file, std::string name, int64_t pk,
         platform::Bytes map)
    : db_(std::move(db)), file_(std::move(file)), rmsName_(std::move(name)), pk_(pk), map_(std::move(map)) {}

Rms::~Rms() = default;

std::string Rms::getRecordIdxName(int32_t index) const {
    return rmsName_ + "_" + std::to_string(index) + "_dat";
}

bool Rms::acceptsIndex(int32_t index, const char* operation) const {
    if (index >= 0 && index <= maxRecordIndex()) return true;
    platform::Console::logf("record store: %s of record %d refused (indexes run from 0 to %lld)", operation,
                            index, static_cast<long long>(maxRecordIndex()));
    return false;
}

void Rms::deleteRecordRows(const std::string& rowName) {
    SQLite::Statement erase(*db_, "DELETE FROM rms WHERE rms_name = ? AND is_root = 0");
    erase.bind(1, rowName);
    erase.exec();
}

void Rms::setRecord(const platform::Bytes& bytes, int32_t recordIdx) {
    if (!acceptsIndex(recordIdx, "setRecord")) return;
    try {
        const std::string rowName = getRecordIdxName(recordIdx);
        // The delete and the insert share one transaction. A failure leaves the old record in
        // place, because the transaction rolls back when destroyed uncommitted.
        SQLite::Transaction transaction(*db_);
        deleteRecordRows(rowName);
        SQLite::Statement insert(*db_, "INSERT INTO rms (rms_name, is_root, byte_data) VALUES (?, 0, ?)");
        insert.bind(1, rowName);
        bindBlob(insert, 2, bytes);
        insert.exec();
        transaction.commit();
    } catch (const std::exception& error) {
        report("setRecord", error);
        return;
    }
    // Reached only after the commit. Example: a 1-byte map and index 3 grow the map to 4 bytes,
    // with the gaps set to 0 and byte 3 set to 1.
    const auto index = static_cast<size_t>(recordIdx);
    if (map_.size() < index + 1) map_.resize(index + 1, 0);
    map_[index] = 1;
    // Setting a record after deleteRms revives the store. pk_ is still 0, so the next save inserts
    // a new root row.
    deleted_ = false;
}

std::optional<platform::Bytes> Rms::getRecord(int32_t index) {
    if (index < 0) return std::nullopt;
    try {
        SQLite::Statement find(
            *db_, "SELECT byte_data FROM rms WHERE rms_name = ? AND is_root = 0 ORDER BY pk LIMIT 1");
        find.bind(1, getRecordIdxName(index));
        // ORDER BY pk takes the oldest row when several carry the same record name.
        if (find.executeStep()) return blobOf(find.getColumn(0));
    } catch (const std::exception& error) {
        report("getRecord", error);
    }
    return std::nullopt;
}

void Rms::clearRecord(int32_t index) {
    if (index < 0) return;
    try {
        deleteRecordRows(getRecordIdxName(index));
    } catch (const std::exception& error) {
        report("clearRecord", error);
        return;
    }
    // The byte is cleared only after the delete succeeded; an index beyond the map leaves the map
    // unchanged.
    if (static_cast<size_t>(index) < map_.size()) map_[static_cast<size_t>(index)] = 0;
}

bool Rms::isRecordExist(int32_t index) {
    if (index < 0) return false;
    try {
        SQLite::Statement find(*db_, "SELECT 1 FROM rms WHERE rms_name = ? AND is_root = 0 LIMIT 1");
        find.bind(1, getRecordIdxName(index));
        return find.executeStep();
    } catch (const std::exception& error) {
        report("isRecordExist", error);
        return false;
    }
}

void Rms::deleteRms() {
    try {
        SQLite::Transaction transaction(*db_);
        // Every record row of the store, also those written after the map was last saved
        // and the one at index 0, so a store made again under the name starts empty.
        std::vector<int64_t> rows;
        // Names are matched with isRecordRowOf, so only "<name>_<digits>_dat" rows count. Example:
        // for store "a", the row "a_1_2_dat" of store "a_1" fails the digit check and is kept.
        SQLite::Statement records(*db_, "SELECT pk, rms_name FROM rms WHERE is_root = 0");
        while (records.executeStep()) {
            if (isRecordRowOf(records.getColumn(1).getString(), rmsName_))
                rows.push_back(records.getColumn(0).getInt64());
        }
        SQLite::Statement erase(*db_, "DELETE FROM rms WHERE pk = ?");
        for (int64_t pk : rows) {
            erase.bind(1, pk);
            erase.exec();
            // reset lets the same prepared statement be bound again for the next pk.
            erase.reset();
        }
        SQLite::Statement root(*db_, "DELETE FROM rms WHERE rms_name = ? AND is_root = 1");
        root.bind(1, rmsName_);
        root.exec();
        transaction.commit();
    } catch (const std::exception& error) {
        report("deleteRms", error);
        return;
    }
    // The map goes back to a new store's placeholder, and pk_ 0 marks that no root row exists.
    map_ = {kMapPlaceholder};
    pk_ = 0;
    deleted_ = true;
}

void Rms::save() {
    if (deleted_) return;
    try {
        // The known root row is updated first. If it is gone (0 rows changed) or was never
        // written, a new root row is inserted and its key kept.
        if (pk_ != 0) {
            SQLite::Statement update(*db_, "UPDATE rms SET byte_data = ? WHERE pk = ? AND is_root = 1");
            bindBlob(update, 1, map_);
            update.bind(2, pk_);
            if (update.exec() > 0) return;
        }
        SQLite::Statement insert(*db_, "INSERT INTO rms (rms_name, is_root, byte_data) VALUES (?, 1, ?)");
        insert.bind(1, rmsName_);
        bindBlob(insert, 2, map_);
        insert.exec();
        pk_ = db_->getLastInsertRowid();
    } catch (const std::exception& error) {
        report("save", error);
    }
}
