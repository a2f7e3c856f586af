// KXMessageTipsController: operator messages (kind 0), by priority. A message shown once
// (msgRate 1) is deleted when it ends by itself or is tapped; others are marked shown; a
// closed one is deleted either way. No message ends the chain without a report.
#pragma once

#include "sdk/tips/KXTipsController.h"

class KXMessageTipsController : public KXTipsController {
  public:
    using KXTipsController::KXTipsController;
    void show() override;
    void onAutoFadeOut(KXTipsView& view) override;
    void onButtonTap(KXTipsView& view) override;
    void onTap(KXTipsView& view) override;

  private:
    void deleteOrMark(const KXTipsView& view);
};
