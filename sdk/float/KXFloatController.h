// KXFloatController: whether the floating button's window exists and shows. It is made at SDK
// start when the button is on, hidden while an SDK page is up and shown again afterwards, and
// kept hidden while the game, the server configuration or the game's settings turn it off.
// Main thread only.
#pragma once

#include <memory>

class KXFloatWindow;

class KXFloatController {
  public:
    // The button is off: the game's settings do not show it, or the server hides it.
    static bool isOff();
    // Makes the window (hidden) when the button is on, or tears it down when it is off; also
    // hands the end-of-login handling and the tips sequencer their way to the window.
    static void createFloadWindow();
    static void showFloatWindow(bool visible);
    static void setWindowInteraction(bool enabled);
    static void onEnterSDK();
    static void onExitSDK();

    static std::shared_ptr<KXFloatWindow> windowFloat();
    static void resetForTesting();
};
