// KXRefreshSidController: renews the session before it expires. The request layer hands it
// every session id a reply brings (install() hooks it in); it then waits
// max(timeout - 900, timeout / 2, 60) seconds (2700 when the timeout is below 1), so a short
// lifetime never makes it spin, and sends "kxid.user.refreshLogin" {"sid"}. Without a session
// it logs the current user in again instead. A refresh answered 11 logs in again at once; any
// other failure tries again 60 seconds later, and so does a re-login that fails for any reason
// but a wrong password (101). One process-wide object on the main run loop; at most one timer
// is pending.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "sdk/core/KXBaseRequestController.h"
#include "sdk/core/KXUserRelogin.h"

class KXRefreshSidController : public KXBaseRequestController {
  public:
    static constexpr int64_t kRetrySeconds = 60;

    // The process-wide controller, made on first use; never destroyed.
    static std::shared_ptr<KXRefreshSidController> sharedController();
    // Makes the request layer hand the shared controller every new session.
    static void install();
    // Seconds from a session's arrival to its refresh.
    static int64_t refreshDelaySeconds(int64_t timeout);

    // An empty sid is ignored; otherwise the pending timer is replaced by one for this session.
    void refreshSid(const std::string& sid, int64_t timeout);
    // The timer's tick.
    void refreshSid();
    void reloginCurrUser();
    void handleResponse(const KXResponseModelPtr& response) override;

    bool isTimerPending() const { return m_refreshTimer.isActive(); }
    // Cancels the timer and any request or login under way (test support).
    void stop();

    KXRefreshSidController() = default;

  private:
    void scheduleTick(int64_t seconds);
    void scheduleRelogin(int64_t seconds);
    // Replaces the pending timer by one that runs `tick` after the delay.
    void schedule(int64_t seconds, void (KXRefreshSidController::*tick)());

    platform::Timer m_refreshTimer;
    KXUserRelogin m_relogin;  // last: its login never answers a controller being destroyed
};
