// KXTransitController: one page's call of an SDK service by name, sent through the page-service
// proxy host with the current session id in its data (replacing the page's own). A reply saying
// the session expired (11) logs the current user in again and sends the call once more; a
// second expiry, or a failed re-login, ends the call with the re-login failure, and on the pay
// page or the user centre the login page is shown. The end is posted under
// "kx_notification_name_transit_fin" followed by the callback id, object
// {"response": KXResponseModelPtr, "callbackId"} as a TransitFinish, so calls run side by side.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/core/KXBaseRequestController.h"
#include "sdk/core/KXUserRelogin.h"

class KXTransitController : public KXBaseRequestController {
  public:
    static constexpr const char* kNotificationPrefix = "kx_notification_name_transit_fin";

    // The object of the notification.
    struct TransitFinish {
        KXResponseModelPtr response;
        std::string callbackId;
    };

    KXTransitController() : KXBaseRequestController(kNotificationPrefix) {}

    const std::string& callbackId() const { return m_callbackId; }
    // Renames the notification after the callback id; set before observing and posting.
    void setCallbackId(const std::string& callbackId);
    void postData(const nlohmann::json& data, const std::string& serviceName);
    void handleResponse(const KXResponseModelPtr& response) override;
    void reloginCurrUser();

  private:
    void send();
    void failRelogin();
    void finish(const KXResponseModelPtr& response);

    std::string m_callbackId;
    nlohmann::json m_postData;
    std::string m_serviceName;
    bool m_relogged = false;
    KXUserRelogin m_relogin;  // last: its login never answers a controller being destroyed
};
