// The desktop window's events handed to the application as the phone hands its own: touches
// to the UI layer's event path, keys and typed text to a text-entry dialog or the page that
// has the keyboard (SdlKeyboard), and the window's coming and going to the app delegate's
// lifecycle. What the window reads reaches them in the order it was read.
#pragma once

#include "platform/window/SdlWindow.h"

class pvStageAppDelegate;

class WindowToApplication final : public platform::WindowEvents {
  public:
    explicit WindowToApplication(pvStageAppDelegate& delegate) : delegate_(delegate) {}

    void touch(platform::ui::TouchPhase phase, platform::ui::Point point, int id) override;
    void keyboard(const SDL_Event& event) override;
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void didBecomeActive() override;

  private:
    pvStageAppDelegate& delegate_;
};
