/*
 * Keeps a store of JSON values keyed by string in memory and mirrors it to one CBOR file, which
 * the constructor reads once and every change rewrites whole. Readers and writers take mutex_ and
 * look keys up through findLocked. Writers go through storeLocked, which skips writes that would
 * not change the file and otherwise calls writeLocked. A failed write leaves dirty_ set, so the
 * next synchronize or unchanged store tries again. At load, a damaged file is moved aside and the
 * store starts empty. A process-wide standard instance is built lazily on a home folder taken from
 * the environment or set beforehand.
 */
#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/JsonCheck.h"
#include "platform/foundation/PrivateFile.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/SystemCalls.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// The CBOR reader gives non-negative integers back as unsigned; the store holds signed
// integers, as they were written.
void normaliseIntegers(Json& value) {
    // Unsigned values up to the int64 maximum become signed, so a 5 read from the file compares
    // and re-encodes like a 5 just stored. Larger values stay unsigned. Arrays and objects are
    // walked recursively.
    if (value.is_number_unsigned()) {
        auto number = value.get<Json::number_unsigned_t>();
        if (number <= static_cast<Json::number_unsigned_t>(std::numeric_limits<int64_t>::max())) {
            value = static_cast<int64_t>(number);
        }
    } else if (value.is_structured()) {
        for (auto& element : value)
            normaliseIntegers(element);
    }
}

int64_t saturateToInt64(double value) {
    // NaN gives 0. Values past either int64 end clamp to that end, so 1e19 gives the maximum.
    // Values in range truncate toward zero, so -2.7 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// A number or boolean as a 64-bit integer; nullopt for other kinds.
std::optional<int64_t> integerOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            // true reads as 1 and false as 0, so booleans also answer the integer getters.
            return value.get<bool>() ? 1 : 0;
        case Json::value_t::number_integer:
            return value.get<int64_t>();
        case Json::value_t::number_unsigned: {
            auto number = value.get<uint64_t>();
            // Unsigned values above the int64 maximum clamp to it.
            return number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(number);
        }
        case Json::value_t::number_float:
            return saturateToInt64(value.get<double>());
        default:
            return std::nullopt;
    }
}

// Whether the file would hold the same bytes for either value: an integer and a double of
// the same number are told apart, as the file tells them apart.
bool storedAlike(const Json& stored, const Json& value) {
    // The type check keeps an integer 1 and a double 1.0 apart even though their JSON compares
    // equal. The CBOR bytes then compare the contents, including nested values.
    return stored.type() == value.type() && Json::to_cbor(stored) == Json::to_cbor(value);
}

struct StandardStore {
    std::mutex mutex;
    std::optional<std::filesystem::path> home;
    std::shared_ptr<UserDefaults> defaults;
};

StandardStore& standardStore() {
    // Allocated and never freed, so it stays usable while static objects are destroyed at exit.
    static StandardStore* store = new StandardStore;  // used until the process ends
    return *store;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    // load runs only here, so the instance holds the file as it was when the instance was built.
    load();
}

std::filesystem::path UserDefaults::fileInHome(const std::filesystem::path& home) {
    return home / "Library" / "Preferences" / "user-defaults.cbor";
}

std::optional<std::filesystem::path> UserDefaults::environmentHome() {
    // The first non-empty variable wins: STAGE_HOME as given, then a folder under XDG_DATA_HOME,
    // then one under HOME's .local/share. With none set, the result is nullopt.
    if (const char* home = std::getenv("STAGE_HOME"); home && *home) return home;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return std::filesystem::path(data) / "stage";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "stage";
    }
    return std::nullopt;
}

std::filesystem::path UserDefaults::defaultHome() {
    // Without a usable variable, the home is a stage-home folder under the working directory at
    // the time of this call.
    return environmentHome().value_or(std::filesystem::current_path() / "stage-home");
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    StandardStore& store = standardStore();
    std::lock_guard lock(store.mutex);
    // Built on first use; later calls share the same instance until setStandardHome drops it.
    if (!store.defaults) {
        if (!store.home) store.home = defaultHome();
        store.defaults = std::make_shared<UserDefaults>(fileInHome(*store.home));
    }
    return store.defaults;
}

void UserDefaults::setStandardHome(std::filesystem::path home) {
    StandardStore& store = standardStore();
    std::lock_guard lock(store.mutex);
    store.home = std::move(home);
    // Holders of the old shared_ptr keep their instance and its file. Only the next standard()
    // call opens the file in the new home.
    store.defaults.reset();
}

std::filesystem::path UserDefaults::standardHome() {
    StandardStore& store = standardStore();
    std::lock_guard lock(store.mutex);
    // The home is fixed on first use, so later changes to the environment no longer move it.
    if (!store.home) store.home = defaultHome();
    return *store.home;
}

void UserDefaults::load() {
    // Temporary files left by writes that never finished; the real file is whole.
    if (const int removed = removeStaleTemporaryFiles(file_); removed > 0)
        Console::logf("user defaults: removed %d unfinished write(s) beside %s", removed, file_.c_str());

    Bytes bytes;
    FileProblem unreadable;
    std::string problem;
    if (!readWholeFile(file_, FileKind::stored, bytes, unreadable)) {
        // No file yet (or no folder for it): the store starts empty and the first write makes it.
        if (unreadable.missing) return;
        // Not even its name can be looked at (a folder on the way closed, say): not damaged,
        // and no more movable than readable.
        struct stat info {};
        if (::lstat(file_.c_str(), &info) != 0) {
            Console::logf("user defaults: cannot look at %s (%s); started empty", file_.c_str(),
                          errnoText(errno).c_str());
            return;
        }
        // A file that exists but cannot be read is treated as damaged and moved aside below, with
        // the reader's reason.
        problem = unreadable.reason;
    } else if (!checkCbor(bytes).ok()) {
        problem = "not a readable defaults file";
    } else {
        // Strict decoding with exceptions off yields a discarded value on failure. A discarded
        // value is not an object, so it also counts as damaged.
        Json parsed = Json::from_cbor(bytes, true, false);
        // Only a map at the top level is accepted; a file holding a bare number is moved aside
        // like corrupt bytes.
        if (parsed.is_object()) {
            normaliseIntegers(parsed);
            values_ = std::move(parsed);
            return;
        }
        problem = "not a readable defaults file";
    }

    // The damaged file is kept under another name rather than left where the next write would
    // replace it.
    auto aside = moveAside(file_);
    if (aside) {
        Console::logf("user defaults: %s is damaged (%s); kept it as %s and started empty", file_.c_str(),
                      problem.c_str(), aside->c_str());
    } else {
        Console::logf("user defaults: %s is damaged (%s) and could not be moved aside; started empty",
                      file_.c_str(), problem.c_str());
    }
}

// The caller must hold mutex_. The pointer points into values_ and is valid only while the lock is
// held and values_ is unchanged.
const UserDefaults::Value* UserDefaults::findLocked(std::string_view key) const {
    auto found = values_.find(key);
    return found == values_.end() ? nullptr : &*found;
}

bool UserDefaults::isObjectExistForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return findLocked(key) != nullptr;
}

std::optional<UserDefaults::Value> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = findLocked(key);
    if (!value) return std::nullopt;
    return *value;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = findLocked(key);
    if (!value) return false;
    // Doubles are tested directly, so 0.5 reads as true; integerOf would truncate it to 0 and read
    // false.
    if (value->is_number_float()) return value->get<double>() != 0.0;
    auto number = integerOf(*value);
    // Strings, arrays, objects and binary values read as false.
    return number && *number != 0;
}

int32_t UserDefaults::intForKey(std::string_view key) const {
    int64_t number = int64ForKey(key);
    // Clamps rather than wraps: 3000000000 gives 2147483647.
    if (number > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

int64_t UserDefaults::int64ForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = findLocked(key);
    if (!value) return 0;
    // A missing key and a non-numeric value both give 0, the same as a stored 0.
    return integerOf(*value).value_or(0);
}

double UserDefaults::doubleForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = findLocked(key);
    if (!value) return 0.0;
    if (value->is_number_float()) return value->get<double>();
    // Unsigned values above the int64 maximum convert directly, without the clamping in integerOf.
    if (value->is_number_unsigned()) return static_cast<double>(value->get<uint64_t>());
    auto number = integerOf(*value);
    return number ? static_cast<double>(*number) : 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = findLocked(key);
    // A value of another kind is not converted; it reads as nullopt, like a missing key.
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<Bytes> UserDefaults::dataForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = findLocked(key);
    if (!value || !value->is_binary()) return std::nullopt;
    const auto& binary = value->get_binary();
    return Bytes(binary.begin(), binary.end());
}

std::optional<UserDefaults::Value> UserDefaults::arrayForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = findLocked(key);
    if (!value || !value->is_array()) return std::nullopt;
    return *value;
}

std::optional<UserDefaults::Value> UserDefaults::dictionaryForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* value = findLocked(key);
    if (!value || !value->is_object()) return std::nullopt;
    return *value;
}

UserDefaults::Value UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

bool UserDefaults::setObject(Value value, std::string_view key) {
    std::lock_guard lock(mutex_);
    return storeLocked(key, std::move(value));
}

bool UserDefaults::setBool(bool value, std::string_view key) {
    return setObject(Value(value), key);
}

bool UserDefaults::setInt(int32_t value, std::string_view key) {
    // Widened to int64, so setInt and setInt64 store the same kind for the same number and
    // storedAlike sees them as alike.
    return setObject(Value(static_cast<int64_t>(value)), key);
}

bool UserDefaults::setInt64(int64_t value, std::string_view key) {
    return setObject(Value(value), key);
}

bool UserDefaults::setDouble(double value, std::string_view key) {
    return setObject(Value(value), key);
}

bool UserDefaults::setString(std::string value, std::string_view key) {
    return setObject(Value(std::move(value)), key);
}

bool UserDefaults::setData(Bytes value, std::string_view key) {
    return setObject(Value::binary(std::move(value)), key);
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    // A null value is the removal signal in storeLocked, so setObject(nullptr) also removes the
    // key.
    return storeLocked(key, nullptr);
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // Writes only when an earlier write failed; otherwise the file already matches values_.
    return dirty_ ? writeLocked() : true;
}

bool UserDefaults::storeLocked(std::string_view key, Value value) {
    // A discarded value, as left by a failed parse, is refused and nothing is written.
    if (value.is_discarded()) {
        Console::logf("user defaults: refused an invalid value for \"%.*s\"", static_cast<int>(key.size()),
                      key.data());
        return false;
    }
    if (value.is_null()) {
        auto found = values_.find(key);
        // When there is nothing to remove, no write happens, except that a pending failed write is
        // retried.
        if (found == values_.end()) return dirty_ ? writeLocked() : true;
        values_.erase(found);
    } else {
        // Normalised before the comparison, so an unsigned 5 matches a stored signed 5.
        normaliseIntegers(value);
        auto found = values_.find(key);
        // An unchanged value skips the write and only retries a pending one.
        if (found != values_.end() && storedAlike(*found, value)) return dirty_ ? writeLocked() : true;
        values_[std::string(key)] = std::move(value);
    }
    return writeLocked();
}

bool UserDefaults::writeLocked() {
    // The whole store is encoded on every change, so each write grows with the size of the store.
    const std::vector<uint8_t> bytes = Json::to_cbor(values_);
    std::string problem;
    if (!writeFileAtomically(
            file_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), problem)) {
        // values_ keeps the change even though the file does not have it; dirty_ makes a later
        // synchronize or unchanged store try again.
        dirty_ = true;
        Console::logf("user defaults: could not write %s: %s", file_.c_str(), problem.c_str());
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace platform
