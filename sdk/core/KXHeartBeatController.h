// KXHeartBeatController: tells the account service at a fixed interval that the player is
// still there ("kxid.user.keepalive" with the session). One repeating timer on the main run
// loop, started at each successful login or registration and replaced, never added to; each
// tick hands one request to the global pool. A tick without a session, or while the last
// heartbeat is still under way, sends nothing. Made through shared().
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "sdk/core/KXBaseRequestController.h"

class KXHeartBeatController : public KXBaseRequestController {
  public:
    static constexpr std::chrono::seconds kDefaultInterval{60};

    // The process's heartbeat controller, made on first use.
    static std::shared_ptr<KXHeartBeatController> shared();
    KXHeartBeatController() = default;
    ~KXHeartBeatController() override;

    // The client configuration's "sendUserAliveInterval" when it is at least 1 second, else 60.
    static std::chrono::seconds interval();
    void startSendUserHeartBeat();
    void sendUserHeartBeat();

    bool isTimerRunning() const { return m_timer.isActive(); }
    bool isSending() const { return m_sending.load(); }

    // Stops the shared controller's timer and forgets it (test support).
    static void resetForTesting();

  private:
    platform::Timer m_timer;
    std::atomic<bool> m_sending{false};
};
