/*
 * Builds the table of settings rules that stage checks its JSON settings against before a run:
 * each rule names a dotted key path, the kind of value it may hold (object, text, number, whole
 * number, flag, formed string or list of whole numbers) and its allowed values or range. The
 * device screen bounds come from DeviceProfile's limits rather than being repeated here. The
 * returned vector is made afresh on each call, so every caller gets its own copy.
 */
#include "app/StageSettings.h"

#include "platform/device/DeviceProfile.h"

// Every key the README lists, with its kind and range. Parents are objects, so that a value of
// another kind in their place is named rather than hiding the keys below it.
std::vector<platform::SettingRule> stageSettingRules() {
    using platform::DeviceProfile;
    using Rule = platform::SettingRule;
    using Form = Rule::Form;
    // One day in seconds (86400), the upper bound for the HTTP and store verification time-outs.
    constexpr double kDaySeconds = 24 * 3600;
    // Four GiB (4294967296 bytes) is computed in double through the 4.0 factor, because the same
    // product in int arithmetic would overflow a 32-bit int; it caps the body, archive and UI
    // package sizes.
    constexpr double kFourGiB = 4.0 * 1024 * 1024 * 1024;
    // The largest 32-bit signed integer (2^31 - 1), which caps the record index, the resource size
    // and the bridge identifiers so each fits in an int32.
    constexpr double kInt32Max = 2147483647;
    // Each parent object's rule comes before the rules for the keys under it, with dotted paths
    // that match the nesting of the JSON file, for example "device.screen.width" for {"device":
    // {"screen": {"width": ...}}}.
    return {
        Rule::object("device", {"idiom", "model", "screen", "networkInterface"}),
        Rule::text("device.idiom", {"phone", "pad"}),
        Rule::text("device.model"),
        Rule::object("device.screen", {"width", "height", "scale"}),
        Rule::number("device.screen.width", DeviceProfile::kMinSide, DeviceProfile::kMaxSide),
        Rule::number("device.screen.height", DeviceProfile::kMinSide, DeviceProfile::kMaxSide),
        Rule::number("device.screen.scale", DeviceProfile::kMinScale, DeviceProfile::kMaxScale),
        // Linux takes names of up to 15 bytes.
        Rule::formed("device.networkInterface", Form::interfaceName, 1, 15),
        Rule::object("fonts"),
        Rule::text("fonts.primary"),
        Rule::text("fonts.fallback"),
        Rule::text("fonts.bold"),
        Rule::object("rms"),
        Rule::wholeNumber("rms.maxRecordIndex", 0, kInt32Max),
        Rule::object("baseio"),
        Rule::positiveNumber("baseio.httpTimeoutSeconds", kDaySeconds),
        Rule::wholeNumber("baseio.httpMaxBodyBytes", 1, kFourGiB),
        Rule::object("resChannel"),
        Rule::wholeNumber("resChannel.maxResourceBytes", 1, kInt32Max),
        Rule::object("store"),
        Rule::text("store.file"),
        Rule::object("store.behaviour"),
        Rule::object("appstore"),
        Rule::text("appstore.verifyUrlPrefix"),
        Rule::wholeNumber("appstore.verifyTimeoutSeconds", 1, kDaySeconds),
        Rule::text("appstore.defaultAppId"),
        Rule::text("appstore.reviewHost"),
        Rule::object("sms"),
        Rule::text("sms.outbox"),
        Rule::object("archive"),
        Rule::wholeNumber("archive.maxTotalBytes", 1, kFourGiB),
        Rule::wholeNumber("archive.maxEntries", 1, 1'000'000),
        Rule::object("wallet"),
        Rule::text("wallet.outcome", {"success", "failure", "cancel"}),
        Rule::text("wallet.storeUrl"),
        Rule::object("sdk"),
        Rule::object("sdk.cipher"),
        Rule::formed("sdk.cipher.localKey", Form::lowerHex, 16, 16),
        Rule::formed("sdk.cipher.serverKey", Form::lowerHex, 16, 16),
        Rule::formed("sdk.cipher.defaultKey", Form::printable, 16, 16),
        Rule::wholeNumbers("sdk.cipher.constants", 4, 0, 255),
        Rule::object("sdk.server"),
        Rule::text("sdk.server.release"),
        Rule::text("sdk.server.test"),
        Rule::object("sdk.portal"),
        Rule::text("sdk.portal.feedback"),
        Rule::text("sdk.portal.forum"),
        Rule::text("sdk.portal.guide"),
        Rule::text("sdk.feedbackSignKey"),
        Rule::object("sdk.http"),
        Rule::positiveNumber("sdk.http.timeoutSeconds", 600),
        Rule::positiveNumber("sdk.http.connectTimeoutSeconds", 600),
        Rule::text("sdk.http.caFile"),
        Rule::object("sdk.web"),
        Rule::flag("sdk.web.allowPlainHttp"),
        Rule::object("sdk.device"),
        Rule::text("sdk.device.modelName"),
        Rule::text("sdk.device.mac"),
        Rule::text("sdk.device.networkType"),
        Rule::object("sdk.network"),
        Rule::text("sdk.network.reachabilityHost"),
        Rule::object("sdk.bridge"),
        Rule::wholeNumber("sdk.bridge.cpId", 0, kInt32Max),
        Rule::wholeNumber("sdk.bridge.gameId", 0, kInt32Max),
        Rule::wholeNumber("sdk.bridge.serverId", 0, kInt32Max),
        Rule::text("sdk.bridge.apiKey"),
        Rule::object("sdk.log"),
        Rule::flag("sdk.log.console"),
        Rule::object("sdk.ui"),
        Rule::wholeNumber("sdk.ui.maxPackageBytes", 1, kFourGiB),
    };
}
