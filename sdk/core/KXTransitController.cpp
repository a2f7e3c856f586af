/*
 * Sends one named service call through the proxy host and reports its end as a notification.
 * postData stores the data and service name, then send stamps the current sid into object data and
 * posts it. handleResponse finishes on success or any code but the session-expired 11; on 11 it
 * starts one re-login, whose success re-sends the stored data. finish posts a TransitFinish
 * carrying the callback id.
 */
#include "sdk/core/KXTransitController.h"

#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXWebHooks.h"

void KXTransitController::setCallbackId(const std::string& callbackId) {
    // The same id changes nothing, so the notification name stays as it was.
    if (callbackId == m_callbackId) return;
    m_callbackId = callbackId;
    m_notificationName = std::string(kNotificationPrefix) + callbackId;
}

void KXTransitController::postData(const nlohmann::json& data, const std::string& serviceName) {
    m_postData = data;
    m_serviceName = serviceName;
    // Cleared for each new call, so every call gets its own single re-login.
    m_relogged = false;
    send();
}

void KXTransitController::send() {
    // Read on every send, so the re-send after a re-login carries the new session id. Data that is
    // not an object goes out without it.
    const std::string sid = KXSharedInstance::sharedIns().sid();
    if (!sid.empty() && m_postData.is_object()) m_postData["sid"] = sid;
    KXBaseRequestController::postData(m_postData, m_serviceName, KXUrlUtil::proxyUrlStr());
}

void KXTransitController::handleResponse(const KXResponseModelPtr& response) {
    if (response->isSuccess() || response->statusCode() != 11) {
        finish(response);
    } else if (m_relogged) {
        // One re-login per call: a second expiry ends it as a failed re-login would.
        failRelogin();
    } else {
        reloginCurrUser();
    }
}

void KXTransitController::reloginCurrUser() {
    // Set before the re-login starts, so an expiry in the re-sent reply goes to failRelogin and
    // not to a second re-login.
    m_relogged = true;
    const bool started = m_relogin.start([this](const KXResponseModelPtr& result) {
        if (result->isSuccess()) {
            send();
        } else {
            failRelogin();
        }
    });
    // A re-login that cannot start ends the call at once with the re-login failure.
    if (!started) failRelogin();
}

void KXTransitController::failRelogin() {
    const int32_t node = KXSharedInstance::sharedIns().currShowNodeType();
    if (node == KXSharedInstance::kNodePay || node == KXSharedInstance::kNodeUserCenter) {
        KXWebHooks::showLoginEntryPage();
    }
    finish(KXResponseModel::failReloginResponse());
}

void KXTransitController::finish(const KXResponseModelPtr& response) {
    postNotificationWithObject(TransitFinish{response, m_callbackId});
}
