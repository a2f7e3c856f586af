/*
 * Fills placeholders in page addresses with SDK and session values. Every substitution goes
 * through replaceURL, and replaceURLWithCommonParam chains six of them, each working on the
 * previous result.
 */
#include "sdk/web/KXURLParamReplaceUtil.h"

#include "platform/net/PercentEncoding.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/VIDuvuVez.h"

namespace {

std::string decimalOrEmpty(int32_t value) {
    // Zero counts as missing: a server id of 0 gives "", while 12 gives "12".
    return value == 0 ? std::string() : std::to_string(value);
}

}  // namespace

std::string KXURLParamReplaceUtil::replaceURL(std::string_view url, std::string_view paramName, std::string_view param) {
    std::string result(url);
    // An empty placeholder would match everywhere, so the address is returned unchanged.
    if (paramName.empty()) return result;
    const std::string value = platform::percentEncode(param);
    // The search resumes after the inserted value, so a value is never searched again. For
    // "a{sid}b{sid}" with sid "x", both placeholders become "x".
    for (size_t at = result.find(paramName); at != std::string::npos; at = result.find(paramName, at + value.size()))
        result.replace(at, paramName.size(), value);
    return result;
}

std::string KXURLParamReplaceUtil::replaceURLWithCommonParam(std::string_view url) {
    const VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    const KXSharedInstance& shared = KXSharedInstance::sharedIns();
    const std::optional<KXUserModel> user = shared.userModel();
    // Encoded values have their braces percent-encoded, so a value put in here cannot form a
    // placeholder for a later step.
    std::string result = replaceURL(url, "{gameId}", decimalOrEmpty(sdk.gameId()));
    result = replaceURL(result, "{cpId}", decimalOrEmpty(sdk.cpId()));
    result = replaceURL(result, "{channelId}", sdk.channelId());
    result = replaceURL(result, "{serverId}", decimalOrEmpty(sdk.serverId()));
    result = replaceURL(result, "{sid}", shared.sid());
    return replaceURL(result, "{uid}", user ? user->kxid : std::string());
}

std::string KXURLParamReplaceUtil::replaceURLWithTipsMsgId(std::string_view url, long tipsMsgId) {
    return replaceURL(url, "{tipsMsgId}", std::to_string(tipsMsgId));
}

std::string KXURLParamReplaceUtil::replaceURLWithSource(std::string_view url, std::string_view source) {
    return replaceURL(url, "{source}", source);
}
