// KXBaseService: the base of the SDK's page plugins. Each action is registered by name (the
// page's action without its colon) and answers the page once, through the command delegate,
// with the reply envelope {"success", "code", "msg"?, "data"?}: failures travel inside the
// envelope, never as a bridge error. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/web/BridgePlugin.h"
#include "sdk/core/KXResponseModel.h"

class KXBaseService : public platform::web::BridgePlugin {
  public:
    using BridgeCommand = platform::web::BridgeCommand;

    bool execute(const std::string& action, const BridgeCommand& command) override;

    // The envelope: "msg" only when the result has one; "data" with null values and empty
    // texts removed at any depth, and absent when nothing (or an empty container) remains.
    static nlohmann::json h5JSONResultWithResponse(const KXResponseModel& response);

    void sendResultWithResponse(const KXResponseModelPtr& response, const std::string& callbackId);
    void sendSuccData(const nlohmann::json& data, const std::string& callbackId);
    void sendSuccStringData(const std::string& data, const std::string& callbackId);
    void sendSuccDictData(const nlohmann::json& data, const std::string& callbackId);
    void sendSuccArrayData(const nlohmann::json& data, const std::string& callbackId);
    void sendSuccWithoutDataWithCallbackId(const std::string& callbackId);
    void sendDefaultFailureWithCallbackId(const std::string& callbackId);

  protected:
    using Action = std::function<void(const BridgeCommand&)>;
    // Registers an action; subclasses call this from their constructors.
    void addAction(std::string name, Action action);

    // The command's argument dictionary, or an empty one.
    static const nlohmann::json& argumentsOf(const BridgeCommand& command);
    // True for a dictionary with at least one entry.
    static bool hasArguments(const BridgeCommand& command);
    // The text under a key of the arguments; "" when absent or not text.
    static std::string textArgument(const BridgeCommand& command, const char* key);

  private:
    std::map<std::string, Action> m_actions;
};
