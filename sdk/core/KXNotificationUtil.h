// KXNotificationUtil: posting and observing on the default notification centre, and the
// exit notifications the SDK posts to the game when its pages close.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"

class KXNotificationUtil {
  public:
    // Observe a name from any sender; the observer is held weakly and never called once gone.
    // handler is called as handler(T&, const Notification&).
    template <class T, class F>
    static void addNotificationObserver(const std::shared_ptr<T>& observer, F handler, std::string name) {
        platform::NotificationCenter::defaultCenter().addObserver(observer, std::move(name), std::move(handler));
    }
    template <class T>
    static void removeNotificationObserver(const T* observer, std::string_view name) {
        platform::NotificationCenter::defaultCenter().removeObserver(observer, name);
    }
    // Posts with the object (none when empty) and no user info.
    static void postNotificationName(std::string name, std::any object = {});

    // "kxg_sdk_msg_exit_without_login" with no object, only while there is no session.
    static void postUnloginExitNotificationWhenExitSdk();
    // "kxg_sdk_msg_pay_exit" with no object.
    static void postPayExitNotification();
    // "kxg_sdk_msg_user_center_exit" with no object.
    static void postUserCenterExitNotification();
};
