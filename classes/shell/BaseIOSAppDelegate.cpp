/*
 * Lifecycle callbacks only write the game view's process-wide status, and the two token callbacks
 * only log or hand hex to the view. A remote notification is logged in full and then shown through
 * alertText. Nothing is kept in this object.
 */
#include "classes/shell/BaseIOSAppDelegate.h"

#include <memory>

#include "classes/shell/BaseView.h"
#include "classes/shell/ViewStatus.h"
#include "platform/foundation/Console.h"
#include "platform/ui/AlertView.h"

void BaseIOSAppDelegate::applicationWillResignActive() {
    BaseView::setViewStatus(kViewStatusResigningActive);
}
void BaseIOSAppDelegate::applicationDidEnterBackground() {
    BaseView::setViewStatus(kViewStatusBackground);
}
void BaseIOSAppDelegate::applicationWillEnterForeground() {
    BaseView::setViewStatus(kViewStatusEnteringForeground);
}
void BaseIOSAppDelegate::applicationDidBecomeActive() {
    BaseView::setViewStatus(kViewStatusActive);
}

std::string BaseIOSAppDelegate::hexToken(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        // The high nibble comes first, so the byte 0xA5 gives "a5" and the bytes {0x0F, 0x10} give
        // "0f10". An empty vector gives empty text.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    return hex;
}

void BaseIOSAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(
    const std::vector<uint8_t>& deviceToken) {
    // The token is an address for notifications, not a secret.
    const std::string hex = hexToken(deviceToken);
    platform::Console::logf("DeviceToken: {<%s>}", hex.c_str());
    // An empty token is logged but never stored, so whatever token the view held before stays.
    if (!deviceToken.empty()) BaseView::setNoticeficationDeviceToken(hex);
}

void BaseIOSAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& description) {
    platform::Console::logf("Register Remote Notifications error:{%s}", description.c_str());
}

std::string BaseIOSAppDelegate::alertText(const nlohmann::json& userInfo) {
    if (!userInfo.is_object()) return {};
    const auto aps = userInfo.find("aps");
    if (aps == userInfo.end() || !aps->is_object()) return {};
    const auto alert = aps->find("alert");
    if (alert == aps->end()) return {};
    if (alert->is_string()) return alert->get<std::string>();
    // An aps.alert of any other type, or a dictionary without a string body, falls through to
    // empty text, and the alert then shows no message.
    if (alert->is_object()) {
        const auto body = alert->find("body");
        if (body != alert->end() && body->is_string()) return body->get<std::string>();
    }
    return {};
}

void BaseIOSAppDelegate::didReceiveRemoteNotification(const nlohmann::json& userInfo) {
    // The replace handler substitutes invalid UTF-8 rather than throwing, so a payload with bad
    // strings is still logged and its alert still shown.
    const std::string payload = userInfo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    platform::Console::logf("Receive remote notification : %s", payload.c_str());
    auto alert = std::make_shared<platform::ui::AlertView>("温馨提示", alertText(userInfo),
                                                           std::vector<std::string>{"确定"});
    alert->show();
}
