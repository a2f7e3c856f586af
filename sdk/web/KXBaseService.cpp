/*
 * Holds the action table and builds every reply. execute finds the action by name and runs it. The
 * send helpers wrap their data in a success response, turn it into the envelope and hand it to the
 * command delegate under the callback id.
 */
#include "sdk/web/KXBaseService.h"

#include "sdk/core/KXEmptyObjectFilterUtil.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXStringUtil.h"

namespace {

constexpr const char* kBaseServiceName = "KXBaseService";

}  // namespace

bool KXBaseService::execute(const std::string& action, const BridgeCommand& command) {
    const auto it = m_actions.find(action);
    // An unknown action returns false and runs nothing.
    if (it == m_actions.end()) return false;
    it->second(command);
    return true;
}

void KXBaseService::addAction(std::string name, Action action) {
    // Registering a name again replaces the earlier action.
    m_actions[std::move(name)] = std::move(action);
}

nlohmann::json KXBaseService::h5JSONResultWithResponse(const KXResponseModel& response) {
    nlohmann::json envelope = {{"success", response.isSuccess()}, {"code", response.statusCode()}};
    if (!response.message().empty()) envelope["msg"] = response.message();
    // {"a": null} filters to {}, which is an empty container, so the envelope gets no "data"; a
    // string "x" is kept.
    if (std::optional<nlohmann::json> data = KXEmptyObjectFilterUtil::emptyObjectFilter(response.data())) {
        const bool emptyContainer = (data->is_object() || data->is_array()) && data->empty();
        if (!emptyContainer) envelope["data"] = std::move(*data);
    }
    return envelope;
}

void KXBaseService::sendResultWithResponse(const KXResponseModelPtr& response, const std::string& callbackId) {
    // A null response is answered as the default failure.
    const KXResponseModelPtr result = response ? response : KXResponseModel::failDefaultResponse();
    const nlohmann::json envelope = h5JSONResultWithResponse(*result);
    KXLogController::debugLog(kBaseServiceName, "sendResultWithResponse",
                              "Respond H5: callbackId:" + callbackId + ", result:" + KXStringUtil::logText(envelope));
    // Without a delegate the reply is logged but not sent.
    if (platform::web::BridgeCommandDelegate* delegate = commandDelegate())
        delegate->sendPluginResult(callbackId, envelope, true);
}

void KXBaseService::sendSuccData(const nlohmann::json& data, const std::string& callbackId) {
    KXResponseModelPtr result = KXResponseModel::succResponse();
    result->setData(data);
    sendResultWithResponse(result, callbackId);
}

void KXBaseService::sendSuccStringData(const std::string& data, const std::string& callbackId) {
    // The string becomes a JSON string value.
    sendSuccData(data, callbackId);
}

void KXBaseService::sendSuccDictData(const nlohmann::json& data, const std::string& callbackId) {
    // A non-object becomes {}, which the envelope drops, so the page gets no "data";
    // sendSuccArrayData does the same with [].
    sendSuccData(data.is_object() ? data : nlohmann::json::object(), callbackId);
}

void KXBaseService::sendSuccArrayData(const nlohmann::json& data, const std::string& callbackId) {
    sendSuccData(data.is_array() ? data : nlohmann::json::array(), callbackId);
}

void KXBaseService::sendSuccWithoutDataWithCallbackId(const std::string& callbackId) {
    sendResultWithResponse(KXResponseModel::succResponse(), callbackId);
}

void KXBaseService::sendDefaultFailureWithCallbackId(const std::string& callbackId) {
    sendResultWithResponse(KXResponseModel::failDefaultResponse(), callbackId);
}

const nlohmann::json& KXBaseService::argumentsOf(const BridgeCommand& command) {
    // A static empty object, so the returned reference outlives the call.
    static const nlohmann::json kEmpty = nlohmann::json::object();
    const nlohmann::json* arguments = command.argumentDictionary();
    return arguments != nullptr ? *arguments : kEmpty;
}

bool KXBaseService::hasArguments(const BridgeCommand& command) {
    const nlohmann::json* arguments = command.argumentDictionary();
    return arguments != nullptr && !arguments->empty();
}

std::string KXBaseService::textArgument(const BridgeCommand& command, const char* key) {
    const nlohmann::json& arguments = argumentsOf(command);
    const auto it = arguments.find(key);
    return it != arguments.end() && it->is_string() ? it->get<std::string>() : std::string();
}
