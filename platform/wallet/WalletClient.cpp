#include "platform/wallet/WalletClient.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/PercentEncoding.h"

namespace platform {

namespace {

constexpr const char* kReturnPath = "://safepay/?";

std::function<void(const std::string&)>& returnHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string WalletClient::resultText(const std::string& outcome, const std::string& order) {
    nlohmann::json result;
    if (outcome == "success") {
        result = {{"ResultStatus", "9000"},
                  {"memo", ""},
                  {"result", {{"success", "true"}, {"order", order}}}};
    } else if (outcome == "cancel") {
        result = {{"ResultStatus", "6001"}, {"memo", "用户中途取消"}, {"result", ""}};
    } else {
        result = {{"ResultStatus", "4000"}, {"memo", "订单支付失败"}, {"result", ""}};
    }
    return result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int WalletClient::pay(const std::string& order, const std::string& scheme) {
    const std::string outcome = Settings::current()->getString("wallet.outcome");
    if (outcome.empty() || order.empty() || scheme.empty()) return kNotInstalled;
    const std::string url = scheme + kReturnPath + percentEncode(resultText(outcome, order));
    RunLoop::main().post([url] {
        const std::function<void(const std::string&)> handler = returnHandler();
        if (handler) handler(url);
    });
    return kStarted;
}

std::string WalletClient::parseReturnURL(const std::string& url) {
    const size_t at = url.find(kReturnPath);
    if (at == std::string::npos) return {};
    return percentDecode(std::string_view(url).substr(at + std::char_traits<char>::length(kReturnPath)));
}

void WalletClient::setReturnHandler(std::function<void(const std::string& url)> handler) {
    returnHandler() = std::move(handler);
}

std::string WalletClient::storeUrl() {
    return Settings::current()->getString("wallet.storeUrl");
}

}  // namespace platform
