// KXSecureTipsController: the account-protection reminder (kind 3). After a wrong password,
// or at a login count the server named, it asks for the account's risk level and shows the
// reminder for level 3 or more; a lower level forgets the due counts. A banner cleared by the
// sequencer ignores an answer that comes later.
#pragma once

#include "sdk/tips/KXSecureStateController.h"
#include "sdk/tips/KXTipsController.h"

class KXSecureTipsController : public KXTipsController {
  public:
    using KXTipsController::KXTipsController;
    void show() override;
    void notificationResponse(const platform::Notification& notification);
    void clearTips() override;
    void onButtonTap(KXTipsView& view) override;
    void onTap(KXTipsView& view) override;

    const std::optional<KXTipsModel>& secureMode() const { return secureMode_; }

  private:
    std::optional<KXTipsModel> secureMode_;
    std::shared_ptr<KXSecureStateController> secureStateCtrl_;
    bool secureRequestCancel_ = false;
    int64_t loginCount_ = 0;
    platform::ObserverToken answer_;  // dropped before the members above
};
