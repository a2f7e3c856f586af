/*
 * Handles the pay page's four bridge actions, each answering through the command's callback id.
 * brevPay stores its callback id and observes the wallet's finish notification; onBrevPayFinish
 * drops the observation, clears the id and answers with the flattened wallet result, so a stored
 * id is answered once. A second brevPay first fails the earlier id and drops its observation. A
 * missing wallet clears the id and shows an alert instead.
 */
#include "sdk/web/KXPayService.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/UrlOpener.h"
#include "platform/wallet/WalletClient.h"
#include "sdk/core/KXGameNotifications.h"
#include "sdk/core/KXJsonText.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXPayModel.h"
#include "sdk/core/KXResult.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/web/KXBrevPay.h"
#include "sdk/web/KXPageHooks.h"

namespace {

constexpr const char* kPayServiceName = "KXPayService";

// Recurses into nested objects only; arrays and scalars are copied as they are. Example:
// {"a":1,"b":{"ResultStatus":"x","a":2}} gives {"a":2,"resultStatus":"x"}, since the nested a is
// written after the outer one.
void flattenInto(const nlohmann::json& object, nlohmann::json& flat) {
    for (const auto& [key, value] : object.items()) {
        if (value.is_object()) {
            flattenInto(value, flat);
        } else {
            flat[key == "ResultStatus" ? std::string("resultStatus") : key] = value;
        }
    }
}

}  // namespace

KXPayService::KXPayService() {
    addAction("getPaymentInfo", [this](const BridgeCommand& c) { getPaymentInfo(c); });
    addAction("payNotifyCp", [this](const BridgeCommand& c) { payNotifyCp(c); });
    addAction("exitSdk", [this](const BridgeCommand& c) { exitSdk(c); });
    addAction("brevPay", [this](const BridgeCommand& c) { brevPay(c); });
}

nlohmann::json KXPayService::flattenedResult(const nlohmann::json& result) {
    nlohmann::json flat = nlohmann::json::object();
    // A result that is not an object, such as an array or a number, gives an empty dictionary.
    if (result.is_object()) flattenInto(result, flat);
    return flat;
}

nlohmann::json KXPayService::pageResultOfWalletText(const std::string& text) {
    // Parsing with exceptions off turns invalid text, an empty one included, into a discarded
    // value instead of throwing.
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return nlohmann::json::object();
    nlohmann::json flat = flattenedResult(parsed);
    // Added after flattening, so it replaces any leaf also named rawResult.
    flat["rawResult"] = text;
    return flat;
}

void KXPayService::getPaymentInfo(const BridgeCommand& command) {
    const KXSharedInstance& shared = KXSharedInstance::sharedIns();
    sendSuccDictData(shared.payModel().paymentInfo(shared.sid()), command.callbackId);
}

void KXPayService::payNotifyCp(const BridgeCommand& command) {
    const nlohmann::json& arguments = argumentsOf(command);
    // Only a code of exactly 1 counts as success; a missing code reads as 0, a failure.
    const bool success = kxjson::integer(arguments, "code", 0) == 1;
    KXNotificationUtil::postNotificationName(
        kxg::kMsgPayFin, KXResult::resultWithIsSuccess(success, textArgument(command, "msg"), arguments));
    // The page is answered whatever the outcome; only a success is logged as the PAY status.
    sendSuccWithoutDataWithCallbackId(command.callbackId);
    if (success) KXLogController::statProcessLogStatus("PAY", "S");
}

void KXPayService::exitSdk(const BridgeCommand& command) {
    const KXPageHooks hooks = KXPageHooks::current();
    // Without installed hooks the window stays open, but the exit notification, the answer and the
    // log still go out.
    if (hooks.dismissSdkWindow) hooks.dismissSdkWindow(viewController().get());
    KXNotificationUtil::postPayExitNotification();
    sendSuccWithoutDataWithCallbackId(command.callbackId);
    KXLogController::writeStatLog("PAY", "PAY EXIT");
}

void KXPayService::brevPay(const BridgeCommand& command) {
    if (!hasArguments(command)) {
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    const std::string payInfo = textArgument(command, "payInfo");
    KXLogController::debugLog(kPayServiceName, "brevPay", "payInfo = " + payInfo);
    // A wallet call still waiting is failed before this one takes its place; its observation is
    // dropped too, so only one observer remains to answer the new id.
    if (!m_callbackIdBrevPay.empty()) {
        // Copied and cleared first, so the field holds no stale id while the failure is sent.
        const std::string earlier = m_callbackIdBrevPay;
        m_callbackIdBrevPay.clear();
        m_brevPayObservation.reset();
        sendDefaultFailureWithCallbackId(earlier);
    }
    m_callbackIdBrevPay = command.callbackId;
    // Only the not-installed result stops here; any other result waits for the finish
    // notification.
    if (KXBrevPay::brevPayWithPayInfo(payInfo) == platform::WalletClient::kNotInstalled) {
        m_callbackIdBrevPay.clear();
        showNoWalletAlert();
        return;
    }
    m_brevPayObservation = platform::NotificationCenter::defaultCenter().addObserver(
        KXBrevPay::kPayFinishNotification, [this](const platform::Notification& n) { onBrevPayFinish(n); });
}

void KXPayService::onBrevPayFinish(const platform::Notification& notification) {
    // Dropped first, so a finish answers the page once and later notifications reach nothing.
    m_brevPayObservation.reset();
    const std::string* text = notification.objectAs<std::string>();
    // A missing or non-text object becomes an empty text, which the page gets as an empty
    // dictionary.
    const std::string result = text != nullptr ? *text : std::string();
    KXLogController::debugLog(kPayServiceName, "onBrevPayFinish", "result = " + result);
    const std::string callbackId = m_callbackIdBrevPay;
    m_callbackIdBrevPay.clear();
    sendSuccDictData(pageResultOfWalletText(result), callbackId);
}

void KXPayService::showNoWalletAlert() {
    // Built once and reused for later missing-wallet calls.
    if (!m_alertView) {
        m_alertView = std::make_shared<platform::ui::AlertView>(
            "温馨提示", "当前设备未安装支付宝客户端", std::vector<std::string>{"取消", "下载安装"},
            [](platform::ui::AlertView&, int button) {
                const std::string store = platform::WalletClient::storeUrl();
                // Button 1 is the second title; the store opens only when the wallet client gives
                // a non-empty address.
                if (button == 1 && !store.empty()) platform::ui::UrlOpener::openURL(store);
            });
    }
    std::weak_ptr<platform::ui::AlertView> alert = m_alertView;
    // Shown on a later turn of the main run loop; the weak pointer skips it if the alert is gone
    // by then.
    platform::RunLoop::main().post([alert] {
        if (auto shown = alert.lock()) shown->show();
    });
}
