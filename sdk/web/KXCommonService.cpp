/*
 * Answers the bridge actions that any SDK page may call. The constructor binds each action name to
 * a member, and every handler ends by sending one reply for the command's callback id, mostly
 * success even when the arguments were unusable. Data comes from the shared instance, the SDK
 * settings and the utility classes. Page parameters live in the shared instance, so one page can
 * leave values for another.
 */
#include "sdk/web/KXCommonService.h"

#include "sdk/core/DEDedInfo.h"
#include "sdk/core/KXGameInfo.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXNetUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/web/KXPageHooks.h"
#include "sdk/web/KXUIUtil.h"

// The registered handlers capture this, so the service must outlive any command routed to them.
KXCommonService::KXCommonService() {
    addAction("getSdkInfo", [this](const BridgeCommand& c) { getSdkInfo(c); });
    addAction("getGameInfo", [this](const BridgeCommand& c) { getGameInfo(c); });
    addAction("getCurrUser", [this](const BridgeCommand& c) { getCurrUser(c); });
    addAction("getNetworkInfo", [this](const BridgeCommand& c) { getNetworkInfo(c); });
    addAction("setPageParams", [this](const BridgeCommand& c) { setPageParams(c); });
    addAction("getPageParams", [this](const BridgeCommand& c) { getPageParams(c); });
    addAction("clearPageParams", [this](const BridgeCommand& c) { clearPageParams(c); });
    addAction("stat", [this](const BridgeCommand& c) { stat(c); });
    addAction("uploadLog", [this](const BridgeCommand& c) { uploadLog(c); });
    addAction("setNativeUIStyle", [this](const BridgeCommand& c) { setNativeUIStyle(c); });
    addAction("getFeatureSwitch", [this](const BridgeCommand& c) { getFeatureSwitch(c); });
    addAction("getClientConfig", [this](const BridgeCommand& c) { getClientConfig(c); });
    addAction("toast", [this](const BridgeCommand& c) { toast(c); });
    addAction("getUrl", [this](const BridgeCommand& c) { getUrl(c); });
}

void KXCommonService::getSdkInfo(const BridgeCommand& command) {
    sendSuccDictData(DEDedInfo::sdkInfo(), command.callbackId);
}

void KXCommonService::getGameInfo(const BridgeCommand& command) {
    sendSuccDictData(KXGameInfo::params(), command.callbackId);
}

void KXCommonService::getCurrUser(const BridgeCommand& command) {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    nlohmann::json data = {{"sid", shared.sid()}};
    // Without a signed-in user, only sid, gameName and isDebug are sent.
    if (const std::optional<KXUserModel> user = shared.userModel()) {
        data["account"] = user->account;
        data["kxid"] = user->kxid;
        data["nickname"] = user->nickname;
        data["isRandomPassword"] = user->isRandomPassword;
        // The generated password is shown to its owner until changed.
        if (user->isRandomPassword) data["randomPassword"] = user->password;
    }
    data["gameName"] = VIDuvuVez::defaultSDK().gameName();
    data["isDebug"] = VIDuvuVez::defaultSDK().isDebug();
    sendSuccDictData(data, command.callbackId);
}

void KXCommonService::getNetworkInfo(const BridgeCommand& command) {
    sendSuccDictData({{"apnType", KXNetUtil::getNetworkInfo()}}, command.callbackId);
}

void KXCommonService::setPageParams(const BridgeCommand& command) {
    const nlohmann::json& arguments = argumentsOf(command);
    const auto key = arguments.find("key");
    // A missing or non-text key changes nothing but still gets a success reply.
    if (key != arguments.end() && key->is_string()) {
        const auto value = arguments.find("value");
        // An absent or null value removes the key, so setting null is the way to delete one entry.
        if (value == arguments.end() || value->is_null()) {
            KXSharedInstance::sharedIns().removePageParam(key->get<std::string>());
        } else {
            KXSharedInstance::sharedIns().setPageParam(key->get<std::string>(), *value);
        }
    }
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXCommonService::getPageParams(const BridgeCommand& command) {
    const std::string key = textArgument(command, "key");
    // An empty or missing key is treated like a key with no value: both give a success reply
    // without data.
    const nlohmann::json value = key.empty() ? nlohmann::json() : KXSharedInstance::sharedIns().pageParam(key);
    if (value.is_null()) {
        sendSuccWithoutDataWithCallbackId(command.callbackId);
    } else {
        sendSuccData(value, command.callbackId);
    }
}

void KXCommonService::clearPageParams(const BridgeCommand& command) {
    KXSharedInstance& shared = KXSharedInstance::sharedIns();
    // Copied first, so removing entries does not alter the object being iterated.
    const nlohmann::json params = shared.pageParams();
    for (const auto& [key, value] : params.items())
        shared.removePageParam(key);
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

namespace {

// Hands a stat record of the page to the writer when it names its business and step.
void writeStat(const nlohmann::json& arguments, void (*writer)(std::string_view, std::string_view, std::string_view)) {
    const auto text = [&](const char* key) {
        const auto it = arguments.find(key);
        return it != arguments.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string business = text("business");
    const std::string step = text("step");
    // Both business and step must be non-empty text, or nothing is written; content falls back to
    // an empty string.
    if (!business.empty() && !step.empty()) writer(business, step, text("content"));
}

}  // namespace

void KXCommonService::stat(const BridgeCommand& command) {
    // The reply is success whether or not a record was written. uploadLog below differs only in
    // the writer.
    writeStat(argumentsOf(command), &KXLogController::statPvLog);
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXCommonService::uploadLog(const BridgeCommand& command) {
    writeStat(argumentsOf(command), &KXLogController::uploadLog);
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXCommonService::setNativeUIStyle(const BridgeCommand& command) {
    const KXPageHooks hooks = KXPageHooks::current();
    // The hook is optional; without it the style is ignored, but the page still gets success.
    if (hooks.updateNavBar) hooks.updateNavBar(viewController().get(), argumentsOf(command));
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXCommonService::getFeatureSwitch(const BridgeCommand& command) {
    const VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    // enablePayHistory is the inverse of the SDK's hide setting.
    sendSuccDictData({{"enableUserChange", sdk.allowChangeAccount()},
                      {"enablePayHistory", !sdk.isHidePayHistoryEntrance()},
                      {"isAutoLogin", KXLoginUtil::isAutoLoginH5()}},
                     command.callbackId);
}

void KXCommonService::getClientConfig(const BridgeCommand& command) {
    sendSuccData(KXSharedInstance::sharedIns().serverInitConfig(), command.callbackId);
}

void KXCommonService::toast(const BridgeCommand& command) {
    const nlohmann::json& arguments = argumentsOf(command);
    const auto message = arguments.find("msg");
    // An empty text message is accepted and shown; only a missing or non-text one fails.
    if (message == arguments.end() || !message->is_string()) {
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    KXUIUtil::alertWithMsg(message->get<std::string>());
    sendSuccWithoutDataWithCallbackId(command.callbackId);
}

void KXCommonService::getUrl(const BridgeCommand& command) {
    const std::string name = textArgument(command, "name");
    std::string url;
    // These names differ from the built-in business names of the dynamic URL lookup. An unknown
    // name gets a success reply with an empty url.
    if (name == "feedback") {
        url = KXUrlUtil::feedbackUrlStr();
    } else if (name == "gameBbs") {
        url = KXUrlUtil::gameBbsUrlStr();
    } else if (name == "gameGuide") {
        url = KXUrlUtil::gameGuideUrlStr();
    }
    sendSuccDictData({{"url", url}}, command.callbackId);
}
