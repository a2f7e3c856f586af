// The user defaults: a small typed key-value store that outlives the process, kept in
// one file under the app's home directory (Library/Preferences).
//
// Values are JSON values: booleans, integers (64-bit), doubles, strings, byte strings,
// arrays and dictionaries, nested freely. The file is CBOR, which keeps every one of
// those kinds apart, byte strings included. Every write rewrites the whole file
// atomically: a temporary file in the same directory, created with mode 0600, is
// written, flushed to disk and renamed over the real one, so a crash mid-write leaves
// the previous file intact. A file that cannot be read back is reported on the console,
// moved aside (never deleted) and the store starts empty.
//
// All operations are thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bytes.h"

namespace platform {

class UserDefaults {
  public:
    using Value = nlohmann::json;

    // Opens (or, on the first write, creates) the store kept in the given file.
    explicit UserDefaults(std::filesystem::path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The store's file for an app home directory: <home>/Library/Preferences/user-defaults.cbor
    static std::filesystem::path fileInHome(const std::filesystem::path& home);

    // The process-wide store, opened on first use in the standard home.
    static std::shared_ptr<UserDefaults> standard();
    // Moves the standard store to another home (tests use a temporary directory); the
    // next standard() opens the store found there.
    static void setStandardHome(std::filesystem::path home);
    static std::filesystem::path standardHome();
    // $STAGE_HOME, else $XDG_DATA_HOME/stage, else $HOME/.local/share/stage; none when the
    // environment names none of them.
    static std::optional<std::filesystem::path> environmentHome();
    // The environment's home, else stage-home in the current folder.
    static std::filesystem::path defaultHome();

    const std::filesystem::path& path() const { return file_; }

    bool isObjectExistForKey(std::string_view key) const;
    std::optional<Value> objectForKey(std::string_view key) const;

    // Typed reads. A missing key, or a value of a kind that does not convert, gives the
    // neutral value. Booleans and numbers convert into each other (true is 1, a non-zero
    // number is true, doubles are truncated and integers saturate at the int32 range for
    // intForKey); strings, data and containers convert to nothing else.
    bool boolForKey(std::string_view key) const;
    int32_t intForKey(std::string_view key) const;
    int64_t int64ForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Bytes> dataForKey(std::string_view key) const;
    std::optional<Value> arrayForKey(std::string_view key) const;
    std::optional<Value> dictionaryForKey(std::string_view key) const;

    // Every key and value, as one dictionary.
    Value dictionaryRepresentation() const;

    // Writes store the value and write the file at once; they answer whether the file
    // now holds it (a failure is also reported on the console; the value is still kept
    // in memory and written with the next write). A null value removes the key. Storing
    // the value a key already holds, or removing a missing key, leaves the file as it is
    // (unless an earlier write failed, which is then retried).
    bool setObject(Value value, std::string_view key);
    bool setBool(bool value, std::string_view key);
    bool setInt(int32_t value, std::string_view key);
    bool setInt64(int64_t value, std::string_view key);
    bool setDouble(double value, std::string_view key);
    bool setString(std::string value, std::string_view key);
    bool setData(Bytes value, std::string_view key);
    bool removeObjectForKey(std::string_view key);

    // Every write is already on disk; this retries a write that failed and answers
    // whether the file holds the current values.
    bool synchronize();

  private:
    void load();
    bool storeLocked(std::string_view key, Value value);
    bool writeLocked();
    const Value* findLocked(std::string_view key) const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    Value values_ = Value::object();
    bool dirty_ = false;  // the last write failed
};

}  // namespace platform
