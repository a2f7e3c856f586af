/*
 * Forwards a page's SDK service call through a KXTransitController of its own, kept in
 * m_callbackIdsDic together with the observation that delivers its answer. callSdkServer checks
 * the arguments, drops any call under the same callback id, subscribes to the new controller's
 * notification and then posts. onCallSdkServerFinish finds the call by the callback id the finish
 * carries, removes it and answers the page once.
 */
#include "sdk/web/DEDedServerService.h"

#include "sdk/core/KXLogController.h"
#include "sdk/core/KXStringUtil.h"
#include "sdk/core/KXTransitController.h"

namespace {

constexpr const char* kDEDedServerServiceName = "DEDedServerService";

}  // namespace

DEDedServerService::DEDedServerService() {
    addAction("callSdkServer", [this](const BridgeCommand& c) { callSdkServer(c); });
}

void DEDedServerService::callSdkServer(const BridgeCommand& command) {
    const nlohmann::json& arguments = argumentsOf(command);
    const auto service = arguments.find("service");
    const auto data = arguments.find("data");
    // "service" must be a string; "data" may be any non-null JSON. On failure the page is answered
    // at once and nothing is stored.
    if (service == arguments.end() || !service->is_string() || data == arguments.end() || data->is_null()) {
        KXLogController::errorLog(kDEDedServerServiceName, "callSdkServer", "SDK_SERVER_SERVICE",
                                  "callSdkServer fail, command.arguments = " + KXStringUtil::logText(command.arguments));
        sendDefaultFailureWithCallbackId(command.callbackId);
        return;
    }
    // A callback id still running is answered once, by its newer call.
    m_callbackIdsDic.erase(command.callbackId);
    auto controller = std::make_shared<KXTransitController>();
    controller->setCallbackId(command.callbackId);
    // operator[] creates the entry that the observation and controller fill.
    Call& call = m_callbackIdsDic[command.callbackId];
    call.controller = controller;
    // Registered before postData, so even an immediate finish is caught; the controller is passed
    // as the object the observer watches.
    call.observation = platform::NotificationCenter::defaultCenter().addObserver(
        controller->notificationName(), [this](const platform::Notification& n) { onCallSdkServerFinish(n); },
        static_cast<const KXBaseRequestController*>(controller.get()));
    KXLogController::debugLog(kDEDedServerServiceName, "callSdkServer",
                              "callSdkServer , command.arguments = " + KXStringUtil::logText(command.arguments));
    controller->postData(*data, service->get<std::string>());
}

void DEDedServerService::onCallSdkServerFinish(const platform::Notification& notification) {
    const auto* finish = notification.objectAs<KXTransitController::TransitFinish>();
    if (finish == nullptr) return;
    const std::string callbackId = finish->callbackId;
    // A finish without a response is answered as a network failure.
    const KXResponseModelPtr response = finish->response ? finish->response : KXResponseModel::failNetWorkResponse();
    // The call stays alive until its handler has returned.
    auto it = m_callbackIdsDic.find(callbackId);
    // An id that is unknown or already answered is ignored.
    if (it == m_callbackIdsDic.end()) return;
    Call ended = std::move(it->second);
    m_callbackIdsDic.erase(it);
    // Reset before answering, so no second finish reaches this handler for the same call.
    ended.observation.reset();
    sendResultWithResponse(response, callbackId);
    KXLogController::debugLog(kDEDedServerServiceName, "onCallSdkServerFinish", "callSdkServerFinish, response = " + response->description());
}
