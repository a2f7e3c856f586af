/*
 * Validates the game's payment request against amount rules that differ between debug and release,
 * keeps the accepted fields, and renders them for the pay page and for logs.
 */
#include "sdk/core/KXPayModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sdk/core/KXNumUtil.h"
#include "sdk/core/VIDuvuVez.h"

namespace {

// "(^[1-9]\d*$)|(^[1-9]\d*)\.0+" over the whole text: a whole number without leading zeros,
// optionally followed by a point and zeros only.
bool isWholeAmountText(std::string_view text) {
    // Examples: "12" and "12.00" pass; "012", "12.", "12.5" and "0" fail.
    if (text.empty() || text[0] < '1' || text[0] > '9') return false;
    size_t i = 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == text.size()) return true;
    if (text[i] != '.' || i + 1 == text.size()) return false;
    for (++i; i < text.size(); ++i)
        if (text[i] != '0') return false;
    return true;
}

bool inRange(double value) {
    return value >= 1 && value < 10000;
}

std::string textOf(const nlohmann::json& info, const char* key) {
    const auto it = info.find(key);
    return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool KXPayModel::amountOf(const nlohmann::json* value, bool debug, float& amount) {
    amount = 0;
    // No amount, an empty string, and any value that is neither string nor number all mean no
    // fixed amount: accepted with 0.
    if (value == nullptr) return true;
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        if (text.empty()) return true;
        if (!KXNumUtil::isDouble(text)) return false;
        const double v = std::strtod(text.c_str(), nullptr);
        if (debug) {
            if (v < 0) return false;
            amount = static_cast<float>(v);
            return true;
        }
        // In release a string must be whole and in range; otherwise only text whose value is zero,
        // such as "0" or "0.0", is accepted (as 0), so "12.5" and "10000" are refused.
        if (isWholeAmountText(text) && inRange(v)) {
            amount = static_cast<float>(v);
            return true;
        }
        return v == 0;
    }
    if (value->is_number()) {
        const double v = value->get<double>();
        if (debug) {
            amount = static_cast<float>(v);
            return true;
        }
        // A number's decimal text is whole exactly when it has no fraction.
        if (std::floor(v) == v && inRange(v)) {
            amount = static_cast<float>(v);
            return true;
        }
        // A fractional or out-of-range non-negative number, such as 12.5, is accepted with amount
        // 0; only negative numbers are refused.
        return v >= 0;
    }
    return true;
}

bool KXPayModel::addPaymentInfo(const nlohmann::json& info) {
    *this = KXPayModel();
    // A non-object request leaves every field at its default and is accepted.
    if (!info.is_object()) return true;
    const auto amount = info.find("payAmount");
    if (!amountOf(amount != info.end() ? &*amount : nullptr, VIDuvuVez::defaultSDK().isDebug(), payAmount)) {
        // A refused amount is reset to 0 and the other fields stay at their defaults, because
        // reading stops here.
        payAmount = 0;
        return false;
    }
    if (info.contains("customInfo")) callbackInfo = textOf(info, "customInfo");
    if (const auto flag = info.find("allowContinuousPay"); flag != info.end()) {
        // Any other type, such as a string, sets false rather than keeping the default true.
        allowContinuousPay = flag->is_boolean() ? flag->get<bool>() : flag->is_number() && flag->get<double>() != 0;
    }
    if (info.contains("roleId")) roleId = textOf(info, "roleId");
    if (info.contains("roleName")) roleName = textOf(info, "roleName");
    if (info.contains("grade")) grade = textOf(info, "grade");
    return true;
}

nlohmann::json KXPayModel::paymentInfo(const std::string& sid) const {
    char amount[64];
    // Two decimals, so 12 becomes "12.00".
    std::snprintf(amount, sizeof amount, "%.02f", static_cast<double>(payAmount));
    // "roldName" is the key the pay pages read.
    return {{"sid", sid},          {"payWay", 202},   {"amount", amount}, {"allowContinuousPay", allowContinuousPay},
            {"callbackInfo", callbackInfo}, {"roleId", roleId}, {"roldName", roleName}, {"grade", grade}};
}

std::string KXPayModel::description() const {
    char amount[64];
    std::snprintf(amount, sizeof amount, "%f", static_cast<double>(payAmount));
    return "callbackInfo = " + callbackInfo + ", roleId=" + roleId + ", roleName=" + roleName + ", grade=" + grade +
           ", allowContinuousPay=" + (allowContinuousPay ? "true" : "false") + ", payAmount = " + amount;
}
