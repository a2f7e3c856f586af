// KXWelcomeTipsController: the logging-in banner (kind 101, stays until the login ends) and
// the welcome-back banner (kind 102, 3 s), greeting the last login's name. Its button cancels
// the login (101: back to the login page) or logs out (102). Ending by itself starts no blank
// period: the stored banners come from the sequencer's fetch.
#pragma once

#include <string>

#include "sdk/tips/KXTipsController.h"

class KXWelcomeTipsController : public KXTipsController {
  public:
    static constexpr int32_t kLoggingIn = 101;
    static constexpr int32_t kWelcomeBack = 102;
    static constexpr double kWelcomeSeconds = 3;

    using KXTipsController::KXTipsController;
    // The name shown: longer than 14 characters, its first 13 and "...".
    static std::string displayName(const std::string& name);

    void show() override;
    void showWelcomeMsg() override;
    void onAutoFadeOut(KXTipsView& view) override;
    void onTap(KXTipsView&) override {}
    void onButtonTap(KXTipsView& view) override;

  private:
    KXTipsModel welcomeModel() const;
};
