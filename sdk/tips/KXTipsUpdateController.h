// KXTipsUpdateController: one fetch of the current user's tip messages ("msg.tips.list")
// into the tips table, on the main thread. It first prepares the table for the new login
// (account names to platform ids, expired rows deleted, every row unshown), then makes up
// to three requests. A reply with status 11 (session gone) starts a silent re-login and waits
// for it, turning the main run loop, at most kReloginWaitLimit; a failed or unanswered
// re-login posts failReloginResponse under this controller's notification name and sends the
// player to the login page. Made with std::make_shared.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/foundation/NotificationCenter.h"
#include "sdk/core/KXBaseRequestController.h"

class KXLoginController;

class KXTipsUpdateController : public KXBaseRequestController {
  public:
    static constexpr const char* kNotificationName = "kx_notification_name_tips_update_fin";
    static constexpr int kMaxRequests = 3;
    static constexpr std::chrono::seconds kReloginWaitLimit{60};

    explicit KXTipsUpdateController(int32_t updateId);
    ~KXTipsUpdateController() override;

    // The whole fetch; returns when it is over (true).
    bool updateTipsSyc();
    // Records the login counts at which the kind is due, from a message's extension text.
    static void setLoginAtWithExtend(std::string_view extend, int32_t tipsType);

    void cleanExpiredTips();
    void updateTipsNotDisplay();
    void updateTipsAccountToKxid();

    int32_t controllerId() const { return m_controllerId; }
    int32_t requestNum() const { return m_requestNum; }

  private:
    // Stores the messages of a successful reply's data.
    void storeMessages(const nlohmann::json& data);
    void reloginCurrUser();
    void onReloginFinish(const platform::Notification& notification);
    void reloginFailed();

    int32_t m_controllerId;
    int32_t m_reloginStatus = 0;
    int32_t m_requestNum = 0;
    std::shared_ptr<KXLoginController> m_controllerLogin;
    platform::ObserverToken m_reloginAnswer;  // last member: dropped first
};
