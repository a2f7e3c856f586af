// KXPasswordTipsController: the change-password reminder (kind 2), shown to a user with a
// random password at the login counts the server named. It hands on at once when there is
// nothing to show; its row is neither deleted nor marked when it is shown.
#pragma once

#include "sdk/tips/KXTipsController.h"

class KXPasswordTipsController : public KXTipsController {
  public:
    using KXTipsController::KXTipsController;
    void show() override;
    void onButtonTap(KXTipsView& view) override;
    void onTap(KXTipsView& view) override;
};
