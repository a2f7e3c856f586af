// Rms: the record store. The script keeps its saved games in named stores, each a numbered
// list of byte records, all in one SQLite database file under the app's Documents folder,
// one row each in the table "rms":
//
//   pk INTEGER PRIMARY KEY, rms_name TEXT, is_root INTEGER, byte_data BLOB
//
// A store named N has one root row (rms_name N, is_root 1, byte_data the presence map) and
// one record row per record i (rms_name "N_i_dat", is_root 0, byte_data the record). Byte i
// of the presence map is 1 while record i exists; a new store's map is the one byte "0", a
// placeholder for index 0. The map is kept in memory and reaches the root row on save
// (closing the store); record rows are written at once. This is the layout of the stores
// players already have, so it never changes.
//
// Store lookups match root rows only and record lookups record rows only, so a store whose
// name looks like another store's record never stands in for it. A store stays with the
// database file it was opened from, whatever file name is set later. Negative indexes, and
// indexes beyond the setting "rms.maxRecordIndex" (1048575), are refused. Every statement
// binds its values; a write that takes several statements is one transaction. Database
// failures are logged and answered as "nothing there". Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bytes.h"

namespace SQLite {
class Database;
}

class Rms {
  public:
    static constexpr const char* kDefaultFileName = "veskIOS";
    static constexpr int64_t kDefaultMaxRecordIndex = 1'048'575;

    // The database file for later opens and existence checks: <home>/Documents/<fileName>.
    // Only a plain file name is taken (no "/", not "." or "..", no NUL); anything else is
    // logged and the current name stays.
    static void setRmsSQLBaseFileName(std::string_view fileName);
    static const std::string& rmsSQLBaseFileName();
    static std::filesystem::path databasePath();

    // The store's root object: its root row, or a new one (map "0") written at once. Null
    // when the database cannot be opened.
    static std::shared_ptr<Rms> openRms(std::string_view rmsName);
    // Whether a store of that name has a root row.
    static bool isRmsExist(std::string_view rmsName);
    // Closes the shared database handle and puts the file name back to its default, as a
    // new process would start (tests). Open stores keep their own handle.
    static void reset();

    ~Rms();
    Rms(const Rms&) = delete;
    Rms& operator=(const Rms&) = delete;

    const std::string& rmsName() const { return rmsName_; }
    const platform::Bytes& presenceMap() const { return map_; }
    const std::filesystem::path& databaseFile() const { return file_; }

    // "N_i_dat".
    std::string getRecordIdxName(int32_t index) const;
    // Replaces record i with the bytes and marks it in the map.
    void setRecord(const platform::Bytes& bytes, int32_t recordIdx);
    // The record's bytes, or nullopt when it is absent.
    std::optional<platform::Bytes> getRecord(int32_t index);
    // Deletes record i; unmarks it when i lies inside the map (the map never grows here).
    void clearRecord(int32_t index);
    // Whether record i has a row (the map is not consulted).
    bool isRecordExist(int32_t index);
    // Deletes the root row and every record row of the store, whether the map knows it or
    // not. Saving afterwards writes nothing until a record is set again.
    void deleteRms();
    // Writes the root row with the current map.
    void save();

  private:
    Rms(std::shared_ptr<SQLite::Database> db, std::filesystem::path file, std::string name, int64_t pk,
        platform::Bytes map);
    bool acceptsIndex(int32_t index, const char* operation) const;
    void deleteRecordRows(const std::string& rowName);

    std::shared_ptr<SQLite::Database> db_;
    std::filesystem::path file_;
    std::string rmsName_;
    int64_t pk_ = 0;  // 0: no root row written (after deleteRms)
    platform::Bytes map_;
    bool deleted_ = false;
};
