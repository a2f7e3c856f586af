// KXPayModel: the game's payment request as the pay page reads it: the game's own order data,
// the role, and the amount (0: the game fixes none). Each request replaces the last; the amount
// rules depend on the game's debug setting. The process's pending request is the shared
// state's (KXSharedInstance::payModel).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

class KXPayModel {
  public:
    std::string callbackInfo;
    bool allowContinuousPay = true;
    std::string roleId;
    std::string roleName;
    std::string grade;
    float payAmount = 0;

    // Resets every field, then reads "payAmount", "customInfo", "allowContinuousPay",
    // "roleId", "roleName" and "grade" where present. False when the amount is refused.
    bool addPaymentInfo(const nlohmann::json& info);
    // The amount rule alone: the amount to take, or false when refused.
    static bool amountOf(const nlohmann::json* value, bool debug, float& amount);

    // The payment information the pay page gets (empty values left for the envelope to drop).
    nlohmann::json paymentInfo(const std::string& sid) const;
    // "callbackInfo = %@, roleId=%@, roleName=%@, grade=%@, allowContinuousPay=%@, payAmount = %f".
    std::string description() const;
};
