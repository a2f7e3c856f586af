/*
 * Builds a DeviceProfile from the settings and keeps one process-wide copy behind a mutex.
 * fromSettings starts from the struct's defaults, switches to pad defaults when the idiom asks for
 * it, then lets each numeric setting replace a default only within its range, through readNumber.
 * current fills the shared slot from the current settings on first call, and setCurrent replaces
 * it. The reference that current returns points into that static slot, so a later setCurrent
 * changes what it refers to.
 */
#include "platform/device/DeviceProfile.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"

namespace platform {

namespace {

double readNumber(const Settings& settings, const char* key, double fallback, double low, double high) {
    if (!settings.contains(key)) return fallback;
    // With NaN as the fallback, any NaN result fails the isfinite check below and is reported.
    const double value = settings.getDouble(key, std::nan(""));
    // An absent key falls back silently, but a present one out of range, such as a width of 5000,
    // is logged and the fallback is used.
    if (!std::isfinite(value) || value < low || value > high) {
        Console::logf("device profile: %s must be a number from %g to %g; %g used", key, low, high, fallback);
        return fallback;
    }
    return value;
}

std::mutex& profileMutex() {
    // Function-local statics are built on first call, so the mutex and the slot exist before any
    // use.
    static std::mutex mutex;
    return mutex;
}

std::optional<DeviceProfile>& profileSlot() {
    static std::optional<DeviceProfile> profile;
    return profile;
}

}  // namespace

DeviceProfile DeviceProfile::fromSettings(const Settings& settings) {
    DeviceProfile profile;
    const std::string idiom = settings.getString("device.idiom", "phone");
    if (idiom == "pad") {
        profile.idiom = Idiom::pad;
        // A pad's defaults, so "idiom": "pad" alone describes one.
        profile.screenWidth = 768;
        profile.screenHeight = 1024;
        profile.screenScale = 1;
        profile.model = "iPad";
    } else if (idiom != "phone") {
        Console::logf("device profile: device.idiom must be \"phone\" or \"pad\"; phone used");
    }
    // Read after the idiom, so a pad without device.model is "iPad", while a given model overrides
    // either default.
    profile.model = settings.getString("device.model", profile.model);
    profile.screenWidth =
        readNumber(settings, "device.screen.width", profile.screenWidth, kMinSide, kMaxSide);
    profile.screenHeight =
        readNumber(settings, "device.screen.height", profile.screenHeight, kMinSide, kMaxSide);
    profile.screenScale =
        readNumber(settings, "device.screen.scale", profile.screenScale, kMinScale, kMaxScale);
    // Sides are put upright: a width of 1024 and a height of 768 become 768 x 1024.
    if (profile.screenWidth > profile.screenHeight) std::swap(profile.screenWidth, profile.screenHeight);
    return profile;
}

const DeviceProfile& DeviceProfile::current() {
    std::lock_guard lock(profileMutex());
    auto& slot = profileSlot();
    // Only the first call reads the settings; later calls return the kept profile even if the
    // settings change.
    if (!slot) slot = fromSettings(*Settings::current());
    return *slot;
}

void DeviceProfile::setCurrent(const DeviceProfile& profile) {
    std::lock_guard lock(profileMutex());
    profileSlot() = profile;
}

}  // namespace platform
