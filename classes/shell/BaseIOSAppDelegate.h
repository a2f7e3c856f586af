// BaseIOSAppDelegate: the application's lifecycle turned into the game view's status
// (leaving: 3 then 2; returning: 1 then 0), the push-notification device token handed to
// the game view as lower-case hex, and remote notifications shown as an alert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class BaseIOSAppDelegate {
  public:
    virtual ~BaseIOSAppDelegate() = default;

    virtual void applicationWillResignActive();
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();
    virtual void applicationDidBecomeActive();
    virtual void applicationWillTerminate() {}

    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& description);
    // Shows an alert titled "温馨提示" with the payload's aps.alert text and the button "确定".
    void didReceiveRemoteNotification(const nlohmann::json& userInfo);

    // The bytes as lower-case hex, two digits each.
    static std::string hexToken(const std::vector<uint8_t>& bytes);
    // The text a payload's aps.alert shows: the text itself, or the "body" of an alert given
    // as a dictionary; empty when there is none.
    static std::string alertText(const nlohmann::json& userInfo);
};
