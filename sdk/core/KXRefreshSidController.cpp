/*
 * Hooks into the request layer so each new session arms a single main-loop timer; its tick either
 * refreshes the current session or, with none, logs the stored user in again, and failed replies
 * re-arm the timer for a retry or a re-login.
 */
#include "sdk/core/KXRefreshSidController.h"

#include <algorithm>

#include "sdk/core/KXLogController.h"
#include "sdk/core/KXRequestHooks.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUrlUtil.h"

namespace {

constexpr const char* kRefreshSidControllerName = "KXRefreshSidController";

}  // namespace

std::shared_ptr<KXRefreshSidController> KXRefreshSidController::sharedController() {
    static const auto controller = std::make_shared<KXRefreshSidController>();
    return controller;
}

void KXRefreshSidController::install() {
    KXRequestHooks hooks = KXRequestHooks::current();
    hooks.refreshSid = [](const std::string& sid, int64_t timeout) { sharedController()->refreshSid(sid, timeout); };
    KXRequestHooks::install(std::move(hooks));
}

int64_t KXRefreshSidController::refreshDelaySeconds(int64_t timeout) {
    if (timeout < 1) return 2700;
    // Examples: 3600 gives max(2700, 1800, 60) = 2700; 1000 gives 500; 30 gives 60.
    return std::max({timeout - 900, timeout / 2, kRetrySeconds});
}

void KXRefreshSidController::refreshSid(const std::string& sid, int64_t timeout) {
    if (sid.empty()) return;
    scheduleTick(refreshDelaySeconds(timeout));
}

void KXRefreshSidController::scheduleTick(int64_t seconds) {
    // The cast picks the tick overload with no arguments over the one taking a session.
    schedule(seconds, static_cast<void (KXRefreshSidController::*)()>(&KXRefreshSidController::refreshSid));
}

void KXRefreshSidController::scheduleRelogin(int64_t seconds) {
    schedule(seconds, &KXRefreshSidController::reloginCurrUser);
}

void KXRefreshSidController::schedule(int64_t seconds, void (KXRefreshSidController::*tick)()) {
    // Cancelling first keeps at most one timer pending.
    m_refreshTimer.cancel();
    // The timer holds only a weak reference, so it never keeps the controller alive and does
    // nothing once it is gone.
    std::weak_ptr<KXBaseRequestController> weak = weak_from_this();
    m_refreshTimer = platform::RunLoop::main().scheduleTimer(
        platform::fromSeconds(static_cast<double>(seconds)), false, [weak, tick] {
            if (auto self = std::static_pointer_cast<KXRefreshSidController>(weak.lock())) ((*self).*tick)();
        });
}

void KXRefreshSidController::refreshSid() {
    const std::string sid = KXSharedInstance::sharedIns().sid();
    if (!sid.empty()) {
        postData({{"sid", sid}}, "kxid.user.refreshLogin", KXUrlUtil::kxidUrlStr());
        return;
    }
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    // With neither a session nor a stored account and password nothing is scheduled, so the timer
    // stays idle until the next session arrives.
    if (user && !user->account.empty() && !user->password.empty()) reloginCurrUser();
}

void KXRefreshSidController::handleResponse(const KXResponseModelPtr& response) {
    // A success was handed back through the request layer, which restarted the timer.
    if (response->isSuccess()) return;
    if (response->statusCode() == 11) {
        reloginCurrUser();
        return;
    }
    KXLogController::warnLog(kRefreshSidControllerName, "handleResponse", "refresh fail, retry later");
    scheduleTick(kRetrySeconds);
}

void KXRefreshSidController::reloginCurrUser() {
    m_relogin.start([this](const KXResponseModelPtr& result) {
        // A success restarted the timer through the request layer; a wrong password stops.
        if (!result->isSuccess() && result->statusCode() != 101) scheduleRelogin(kRetrySeconds);
    });
}

void KXRefreshSidController::stop() {
    m_refreshTimer.cancel();
    cancelRequest();
    m_relogin.cancel();
}
