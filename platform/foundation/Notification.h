// One posted notification: its name, the payload object, a JSON user-info map and the
// sender that posted it.
//
// The object is a std::any so that any copyable value travels in it: nothing, a bool,
// an int, a string, a JSON value, or a shared pointer to an SDK result. The sender is an
// identity used only for the observers' sender filter; it is never dereferenced.
#pragma once

#include <any>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

struct Notification {
    std::string name;
    std::any object;                    // empty when the notification carries no object
    nlohmann::json userInfo = nullptr;  // null when there is no user info
    const void* sender = nullptr;

    bool hasObject() const { return object.has_value(); }

    // The object as T, or null when it is absent or of another type.
    template <class T>
    const T* objectAs() const {
        return std::any_cast<T>(&object);
    }
};

}  // namespace platform
