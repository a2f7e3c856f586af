// The desktop window's keyboard as the keyboard of text-entry dialogs: typed text goes to
// the top dialog's field as typing, Backspace deletes, Return and keypad Enter press the
// return key. With no dialog up, text and keys go to the view that has the keyboard focus
// (a web page that was touched). The window hands its keys over in its one pass over its
// events, in order with its taps (route); main thread.
#pragma once

#include <memory>

union SDL_Event;

namespace platform::ui {

class KeyInput;
class TextEntryHost;

class SdlKeyboard {
  public:
    // Feeds the window's keyboard to the host (the latest host given) when a window is
    // open; does nothing without one.
    static void attach(const std::shared_ptr<TextEntryHost>& host);

    // One event for the top dialog, else for the focused view: whether it was taken.
    static bool route(const SDL_Event& event);

    // One event for the host: whether it was a key the host took.
    static bool handle(const SDL_Event& event, TextEntryHost& host);
    // One event for a view with the keyboard: whether it was text or a key it takes.
    static bool handle(const SDL_Event& event, KeyInput& input);
};

}  // namespace platform::ui
