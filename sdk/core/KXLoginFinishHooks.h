// What the end of a login reaches beyond the SDK's core: the floating button (shown after a
// successful login, inert while the logging-in banner is up) and the tips sequencer (told that login has finished, unless it drives
// the end of its own automatic login). The floating-window and tips sides install their
// parts when the SDK starts; until then those steps do nothing. Read as copies under a lock.
#pragma once

#include <functional>

struct KXLoginFinishHooks {
    std::function<void(bool show)> showFloatWindow;
    // Turns the floating window's touches on or off (the logging-in banner's time).
    std::function<void(bool enabled)> setFloatWindowInteraction;
    // The login now finishing is the SDK's automatic login, whose end the sequencer announces.
    std::function<bool()> isLoginFromSDK;
    std::function<void()> loginFinished;

    static KXLoginFinishHooks current();
    static void setFloatWindowShower(std::function<void(bool show)> shower,
                                     std::function<void(bool enabled)> interaction = {});
    static void setTipsSequencer(std::function<bool()> isLoginFromSDK, std::function<void()> loginFinished);
    static void resetForTesting();
};
