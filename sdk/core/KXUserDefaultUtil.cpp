#include "sdk/core/KXUserDefaultUtil.h"

#include <string>

#include "platform/foundation/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf16.h"
#include "sdk/core/OncePerKey.h"

using platform::UserDefaults;

namespace {

// The keys whose text was said to be not UTF-8.
OncePerKey& notUtf8Reports() {
    static OncePerKey* holder = new OncePerKey;  // used until the process ends
    return *holder;
}

}  // namespace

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
    // pages as UTF-8, so it is read as absent. A read never changes the store: the value stays
    // until the key is written.
    if (notUtf8Reports().first(key))
        platform::Console::log("SDK user defaults: the text stored under \"" + std::string(key) +
                               "\" is not UTF-8; it is read as absent");
    return std::nullopt;
}

void KXUserDefaultUtil::resetReportsForTesting() {
    notUtf8Reports().forget();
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
