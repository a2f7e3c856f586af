/*
 * Loads the settings JSON and answers typed lookups by dotted key. Text goes through checkJsonText
 * before the library parses it, so faults and excess nesting are reported by line and column, and
 * a root that is not an object is refused. The reporting forms of parse and loadFile log the
 * problem and fall back to empty settings; current() loads once from the environment into a
 * process-wide holder guarded by a mutex and hands out shared pointers that stay valid after
 * setCurrent swaps them. A getter that finds the wrong kind logs the key, never the value, and
 * returns its fallback.
 */
#include "platform/foundation/Settings.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>

#include "platform/foundation/Console.h"
#include "platform/foundation/JsonCheck.h"
#include "platform/foundation/RegularFile.h"

namespace platform {
namespace {

using Json = nlohmann::json;

struct CurrentSettings {
    std::mutex mutex;
    std::shared_ptr<const Settings> settings;
};

CurrentSettings& currentSettings() {
    // Never deleted, so no exit-time destructor runs on the holder and current() stays usable
    // during static teardown.
    static CurrentSettings* holder = new CurrentSettings;  // used until the process ends
    return *holder;
}

std::shared_ptr<const Settings> emptySettings() {
    return std::make_shared<const Settings>();
}

// Line and column (both from 1) of a byte offset, for a report that shows no content.
std::pair<size_t, size_t> lineAndColumn(std::string_view text, size_t offset) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

void reportWrongKind(std::string_view key, const char* kind) {
    Console::logf("settings: \"%.*s\" is not %s; using the default", static_cast<int>(key.size()), key.data(),
                  kind);
}

}  // namespace

Settings::Settings(Json root) {
    // Any other root is dropped, so root_ keeps its empty-object initializer and find always
    // starts from an object.
    if (root.is_object()) root_ = std::move(root);
}

std::shared_ptr<const Settings> Settings::parse(std::string_view text, std::string_view origin,
                                                std::string& problem) {
    // Faults are reported by position only: the library's own messages quote the text
    // where parsing stopped, which may be part of a secret.
    const std::string name(origin);
    JsonCheck check = checkJsonText(text);
    // Too deep is checked first so the report names the limit rather than a position.
    if (check.outcome == JsonCheck::Outcome::tooDeep) {
        problem = name + " nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return nullptr;
    }
    if (!check.ok()) {
        auto [line, column] = lineAndColumn(text, check.errorOffset);
        problem = name + " is not valid JSON (line " + std::to_string(line) + ", column " +
                  std::to_string(column) + ")";
        return nullptr;
    }
    // With exceptions off, a failed parse yields a discarded value, which is not an object and so
    // lands in the report below.
    Json root = Json::parse(text, nullptr, false);
    if (!root.is_object()) {
        problem = name + " does not hold a JSON object";
        return nullptr;
    }
    return std::make_shared<const Settings>(std::move(root));
}

std::shared_ptr<const Settings> Settings::parse(std::string_view text, std::string_view origin) {
    std::string problem;
    if (auto settings = parse(text, origin, problem)) return settings;
    Console::logf("settings: %s; using defaults", problem.c_str());
    return emptySettings();
}

std::shared_ptr<const Settings> Settings::read(const std::filesystem::path& path, std::string& problem) {
    std::string text;
    FileProblem unreadable;
    if (!readWholeFile(path, FileKind::description, text, unreadable)) {
        problem = "cannot read " + unreadable.about(path);
        return nullptr;
    }
    return parse(text, path.string(), problem);
}

std::shared_ptr<const Settings> Settings::loadFile(const std::filesystem::path& path) {
    std::string problem;
    if (auto settings = read(path, problem)) return settings;
    Console::logf("settings: %s; using defaults", problem.c_str());
    return emptySettings();
}

std::shared_ptr<const Settings> Settings::loadFromEnvironment() {
    const char* path = std::getenv(kPathVariable);
    // An unset or empty variable gives defaults without touching the file system.
    if (!path || !*path) return emptySettings();
    return loadFile(path);
}

std::shared_ptr<const Settings> Settings::current() {
    CurrentSettings& holder = currentSettings();
    std::lock_guard lock(holder.mutex);
    // The loaders never return null, so a failed read is not retried; the lock makes concurrent
    // first calls load once.
    if (!holder.settings) holder.settings = loadFromEnvironment();
    return holder.settings;
}

void Settings::setCurrent(std::shared_ptr<const Settings> settings) {
    CurrentSettings& holder = currentSettings();
    std::lock_guard lock(holder.mutex);
    holder.settings = settings ? std::move(settings) : emptySettings();
}

const Json* Settings::find(std::string_view key) const {
    const Json* node = &root_;
    while (true) {
        size_t dot = key.find('.');
        std::string_view step = key.substr(0, dot);
        // An empty step, as in "", ".a", "a..b" or "a.", or a step through a non-object gives
        // null.
        if (step.empty() || !node->is_object()) return nullptr;
        auto found = node->find(step);
        if (found == node->end()) return nullptr;
        node = &*found;
        if (dot == std::string_view::npos) return node;
        // Example: "sdk.server" steps into "sdk", drops "sdk." and then finds "server" with no dot
        // left, returning that node.
        key.remove_prefix(dot + 1);
    }
}

std::string Settings::getString(std::string_view key, std::string_view fallback) const {
    const Json* value = find(key);
    if (!value) return std::string(fallback);
    if (!value->is_string()) {
        reportWrongKind(key, "a string");
        return std::string(fallback);
    }
    return value->get<std::string>();
}

bool Settings::getBool(std::string_view key, bool fallback) const {
    const Json* value = find(key);
    if (!value) return fallback;
    if (!value->is_boolean()) {
        reportWrongKind(key, "true or false");
        return fallback;
    }
    return value->get<bool>();
}

int64_t Settings::getInt(std::string_view key, int64_t fallback) const {
    const Json* value = find(key);
    if (!value) return fallback;
    // The library stores non-negative integers from text as unsigned, so signed ones are taken
    // here and the unsigned ones checked against the int64 range next.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<int64_t>();
    if (value->is_number_unsigned()) {
        auto number = value->get<uint64_t>();
        // Example: 9223372036854775808 is unsigned but above the int64 maximum, so it falls
        // through to the report.
        if (number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return static_cast<int64_t>(number);
        }
    } else if (value->is_number_float()) {
        double number = value->get<double>();
        // The bounds are -2^63 and 2^63; the upper one is excluded because it does not fit in
        // int64. Example: 3.0 gives 3, while 3.5 and 1e19 give the fallback.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<int64_t>(number);
        }
    }
    reportWrongKind(key, "a whole number in range");
    return fallback;
}

double Settings::getDouble(std::string_view key, double fallback) const {
    const Json* value = find(key);
    if (!value) return fallback;
    if (!value->is_number()) {
        reportWrongKind(key, "a number");
        return fallback;
    }
    return value->get<double>();
}

std::vector<std::string> Settings::getStringList(std::string_view key,
                                                 std::vector<std::string> fallback) const {
    const Json* value = find(key);
    if (!value) return fallback;
    bool allStrings = value->is_array();
    if (allStrings) {
        // Once an element is not a string the flag stays false; an empty array passes and yields
        // an empty list.
        for (const auto& element : *value)
            allStrings = allStrings && element.is_string();
    }
    if (!allStrings) {
        reportWrongKind(key, "a list of strings");
        return fallback;
    }
    return value->get<std::vector<std::string>>();
}

Json Settings::getJson(std::string_view key, Json fallback) const {
    const Json* value = find(key);
    // Returns a copy without a kind check, so nothing is ever reported here.
    return value ? *value : fallback;
}

// previous_ comes from current(), so constructing this may first load the environment's settings
// file.
ScopedSettings::ScopedSettings(std::shared_ptr<const Settings> settings) : previous_(Settings::current()) {
    Settings::setCurrent(std::move(settings));
}

ScopedSettings::ScopedSettings(Json root)
    : ScopedSettings(std::make_shared<const Settings>(std::move(root))) {}

ScopedSettings::~ScopedSettings() {
    Settings::setCurrent(std::move(previous_));
}

}  // namespace platform
