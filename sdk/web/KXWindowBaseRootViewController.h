// KXWindowBaseRootViewController: the plain root controller of the SDK's own windows (the
// tips window, the floating button's): it never rotates by itself, reports every orientation
// as supported, and keeps the status bar hidden.
#pragma once

#include "platform/ui/ViewController.h"

class KXWindowBaseRootViewController : public platform::ui::ViewController {
  public:
    bool shouldAutorotateToInterfaceOrientation(int) const override { return false; }
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override;
    bool prefersStatusBarHidden() const override { return true; }
};
