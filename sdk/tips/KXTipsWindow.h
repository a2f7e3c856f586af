// KXTipsWindow: the clear window that holds the tip banner, above the game and the SDK's
// windows. It is shrunk to the banner's band (a visible clear window still takes touches in
// its frame) and turned with the status bar's orientation while it is visible. One per
// process: the shared state's windowTips (KXSharedInstance), made on the main thread.
#pragma once

#include <memory>

#include "platform/foundation/Notification.h"
#include "platform/ui/Window.h"

class KXTipsWindow : public platform::ui::Window {
  public:
    static constexpr double kLevel = platform::ui::kWindowLevelNormal + 4;

    KXTipsWindow();
    // Has the shared state make its tips window as one of these (the tips side does it when
    // the SDK's parts are joined).
    static void installMaker();

    // Fits the window to a band of the size's width and height for the SDK's orientation.
    void updateWindowFrame(const platform::ui::Rect& rect);
    // Showing applies the SDK orientation and then follows the status bar's turns; hiding
    // stops following them.
    void setHidden(bool hidden) override;
    // Applies a status bar orientation (ignored when the SDK's settings refuse it).
    void onOrientation(int orientation);
    // A status bar turn: applies the status bar's new orientation.
    void onOrientationNotification(const platform::Notification&);
    int lastOrientation() const { return m_lastOrientation; }
    // The SDK windows' turn for a status bar orientation: 0, pi, pi/2 or -pi/2 (0 for others).
    static double rotationForOrientation(int orientation);

  private:
    int m_lastOrientation = 0;
};
