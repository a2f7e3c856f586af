/*
 * Simulates the wallet. A payment builds the JSON result that the configured outcome calls for,
 * percent-encodes it after the scheme and return path, and posts the resulting URL to the main run
 * loop. There, whichever return handler is set at that moment receives it. parseReturnURL takes
 * the text after the return path and decodes it back into the JSON text.
 */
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
    // One handler serves the whole process; setting a new one replaces the old one.
    static std::function<void(const std::string&)> handler;
    return handler;
}

}  // namespace

std::string WalletClient::resultText(const std::string& outcome, const std::string& order) {
    nlohmann::json result;
    // Any outcome other than "success" or "cancel" is reported as a failure.
    if (outcome == "success") {
        result = {{"ResultStatus", "9000"},
                  {"memo", ""},
                  {"result", {{"success", "true"}, {"order", order}}}};
    } else if (outcome == "cancel") {
        result = {{"ResultStatus", "6001"}, {"memo", "用户中途取消"}, {"result", ""}};
    } else {
        result = {{"ResultStatus", "4000"}, {"memo", "订单支付失败"}, {"result", ""}};
    }
    // Dumped compact, with invalid UTF-8 replaced instead of raising an exception.
    return result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int WalletClient::pay(const std::string& order, const std::string& scheme) {
    const std::string outcome = Settings::current()->getString("wallet.outcome");
    if (outcome.empty() || order.empty() || scheme.empty()) return kNotInstalled;
    const std::string url = scheme + kReturnPath + percentEncode(resultText(outcome, order));
    RunLoop::main().post([url] {
        // The handler is copied when the posted task runs, not when pay was called, so a handler
        // set or cleared in between decides who hears the URL. A handler that replaces itself
        // while running leaves the running copy intact.
        const std::function<void(const std::string&)> handler = returnHandler();
        if (handler) handler(url);
    });
    return kStarted;
}

std::string WalletClient::parseReturnURL(const std::string& url) {
    const size_t at = url.find(kReturnPath);
    // Takes the text after the first return path. Bad escapes are kept as written, and a failed
    // decode gives an empty string.
    if (at == std::string::npos) return {};
    return percentDecode(std::string_view(url).substr(at + std::char_traits<char>::length(kReturnPath)), BadEscape::keep)
        .value_or(std::string());
}

void WalletClient::setReturnHandler(std::function<void(const std::string& url)> handler) {
    returnHandler() = std::move(handler);
}

std::string WalletClient::storeUrl() {
    return Settings::current()->getString("wallet.storeUrl");
}

}  // namespace platform
