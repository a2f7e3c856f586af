#include "app/StageSettings.h"

#include "platform/device/DeviceProfile.h"

std::vector<platform::SettingRule> stageSettingRules() {
    using platform::DeviceProfile;
    using Rule = platform::SettingRule;
    constexpr double kDaySeconds = 24 * 3600;
    return {
        Rule::object("device", {"idiom", "model", "screen"}),
        Rule::text("device.idiom", {"phone", "pad"}),
        Rule::text("device.model"),
        Rule::object("device.screen", {"width", "height", "scale"}),
        Rule::number("device.screen.width", DeviceProfile::kMinSide, DeviceProfile::kMaxSide),
        Rule::number("device.screen.height", DeviceProfile::kMinSide, DeviceProfile::kMaxSide),
        Rule::number("device.screen.scale", DeviceProfile::kMinScale, DeviceProfile::kMaxScale),
        Rule::text("fonts.primary"),
        Rule::text("fonts.fallback"),
        Rule::text("fonts.bold"),
        Rule::text("store.file"),
        Rule::object("store.behaviour"),
        Rule::text("appstore.verifyUrlPrefix"),
        Rule::wholeNumber("appstore.verifyTimeoutSeconds", 1, kDaySeconds),
        Rule::text("appstore.defaultAppId"),
        Rule::text("appstore.reviewHost"),
        Rule::text("sms.outbox"),
        Rule::wholeNumber("archive.maxTotalBytes", 1, 4.0 * 1024 * 1024 * 1024),
        Rule::wholeNumber("archive.maxEntries", 1, 1'000'000),
        Rule::text("wallet.outcome", {"success", "failure", "cancel"}),
        Rule::text("wallet.storeUrl"),
        Rule::wholeNumber("sdk.ui.maxPackageBytes", 1, 4.0 * 1024 * 1024 * 1024),
    };
}
