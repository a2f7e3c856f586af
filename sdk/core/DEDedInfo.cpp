/*
 * Gathers the client description sent with SDK requests. The system name and release come from
 * uname, the locale from the environment, and the model, screen size and MAC from settings or the
 * device profile. The si value is stored under kSiKey in user defaults. sdkInfoWithApi builds the
 * JSON object from these getters, and each is read again on every call. exWithIsAdd joins the
 * device fields into one pipe-separated string.
 */
#include "sdk/core/DEDedInfo.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "platform/device/DeviceProfile.h"
#include "platform/device/NetworkIdentity.h"
#include "platform/foundation/Settings.h"
#include "sdk/core/KXNetUtil.h"
#include "sdk/core/KXPackParamsController.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/VIDuvuVez.h"

namespace {

constexpr const char* kSiKey = "kxg_sdk_save_k_si";

// An empty setting counts as unset, so a stored empty string never hides the fallback.
std::string settingOr(const char* key, std::string fallback) {
    std::string value = platform::Settings::current()->getString(key);
    return value.empty() ? fallback : value;
}

}  // namespace

std::string DEDedInfo::systemName() {
    utsname name{};
    // When uname fails, "Linux" stands in so fr() still starts with a name; systemVersion gives an
    // empty string instead.
    return uname(&name) == 0 ? std::string(name.sysname) : std::string("Linux");
}

std::string DEDedInfo::systemVersion() {
    utsname name{};
    return uname(&name) == 0 ? std::string(name.release) : std::string();
}

std::string DEDedInfo::localeIdentifier() {
    // The first variable that is set and non-empty wins, in this order; e.g. LANG=de_DE.UTF-8 with
    // the other two unset gives "de_DE".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string locale(value);
        // "en_US.UTF-8@euro" -> "en_US"
        locale = locale.substr(0, locale.find_first_of(".@"));
        // C and POSIX name no language, so they map to the same default as an environment with
        // none set.
        if (locale == "C" || locale == "POSIX") return "en_US";
        return locale;
    }
    return "en_US";
}

std::string DEDedInfo::fr() {
    return systemName() + " " + systemVersion();
}

std::string DEDedInfo::si() {
    // Empty when nothing was stored under the key.
    return KXUserDefaultUtil::stringForKey(kSiKey).value_or(std::string());
}

std::string DEDedInfo::model() {
    return settingOr("sdk.device.modelName", platform::DeviceProfile::current().model);
}

int DEDedInfo::resX() {
    return static_cast<int>(platform::DeviceProfile::current().screenWidth);
}

int DEDedInfo::resY() {
    return static_cast<int>(platform::DeviceProfile::current().screenHeight);
}

std::string DEDedInfo::orient() {
    return VIDuvuVez::defaultSDK().orientation() == 0 ? "P" : "L";
}

std::string DEDedInfo::mac() {
    std::string configured = platform::Settings::current()->getString("sdk.device.mac");
    // A configured value wins and is returned as written, without reformatting.
    if (!configured.empty()) return configured;
    const std::optional<platform::NetworkIdentity::Address> address =
        platform::NetworkIdentity::deviceAddress();
    // The address bytes are joined with ":" separators; kNoMac when the machine reports no
    // address.
    return address ? platform::NetworkIdentity::addressText(*address, ":") : kNoMac;
}

std::string DEDedInfo::exWithIsAdd(bool isAdd) {
    // E.g. "model:M|net:N|resX:1920|resY:1080|mac:A|orient:L", where the net part is whatever
    // KXNetUtil reports.
    std::string ex = "model:" + model() + "|net:" + KXNetUtil::getNetworkInfo() + "|resX:" + std::to_string(resX()) +
                     "|resY:" + std::to_string(resY()) + "|mac:" + mac() + "|orient:" + orient();
    // Extra pairs are added only when the caller asks and the packaged file counts as changed;
    // each adds "|key:value" in the map's iteration order.
    if (isAdd && KXPackParamsController::isPackFileUpdate()) {
        for (const auto& [key, value] : KXPackParamsController::getExtendPackParams())
            ex += "|" + key + ":" + value;
    }
    return ex;
}

nlohmann::json DEDedInfo::sdkInfoWithApi(std::string_view apiName) {
    // Only the name "system.config" turns on the packaged parameters in ex; every other name, the
    // empty one too, gets the base string.
    return {{"ve", ve()},       {"os", os()},         {"fr", fr()},       {"ex", exWithIsAdd(apiName == "system.config")},
            {"si", si()},       {"model", model()},   {"resX", resX()},   {"resY", resY()}};
}

nlohmann::json DEDedInfo::sdkInfo() {
    // An empty name never equals "system.config", so ex carries no packaged parameters here.
    return sdkInfoWithApi({});
}
