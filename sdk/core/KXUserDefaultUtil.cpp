#include "sdk/core/KXUserDefaultUtil.h"

#include <mutex>

#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf16.h"

using platform::UserDefaults;

bool KXUserDefaultUtil::isObjectExistForKey(std::string_view key) {
    return UserDefaults::standard()->isObjectExistForKey(key);
}

std::optional<nlohmann::json> KXUserDefaultUtil::objectForKey(std::string_view key) {
    return UserDefaults::standard()->objectForKey(key);
}

bool KXUserDefaultUtil::boolForKey(std::string_view key) {
    return UserDefaults::standard()->boolForKey(key);
}

int32_t KXUserDefaultUtil::intForKey(std::string_view key) {
    return UserDefaults::standard()->intForKey(key);
}

std::optional<std::string> KXUserDefaultUtil::stringForKey(std::string_view key) {
    std::optional<std::string> stored = UserDefaults::standard()->stringForKey(key);
    if (!stored || platform::isUtf8(*stored)) return stored;
    // Stored by an older build in another encoding: the SDK's texts go into request bodies and
    // pages as UTF-8, so the value is taken as absent, once and for all. Looked at again under
    // the lock, so that threads reading it together say so once.
    static std::mutex dropping;
    std::lock_guard lock(dropping);
    stored = UserDefaults::standard()->stringForKey(key);
    if (stored && !platform::isUtf8(*stored)) {
        UserDefaults::standard()->removeObjectForKey(key);
        platform::Console::log("SDK user defaults: the text stored under \"" + std::string(key) +
                               "\" is not UTF-8; it was dropped");
        return std::nullopt;
    }
    return stored;
}

void KXUserDefaultUtil::setObject(nlohmann::json value, std::string_view key) {
    UserDefaults::standard()->setObject(std::move(value), key);
}

void KXUserDefaultUtil::setBool(bool value, std::string_view key) {
    UserDefaults::standard()->setBool(value, key);
}

void KXUserDefaultUtil::setInt(int32_t value, std::string_view key) {
    UserDefaults::standard()->setInt(value, key);
}

void KXUserDefaultUtil::removeObjectForKey(std::string_view key) {
    UserDefaults::standard()->removeObjectForKey(key);
}
