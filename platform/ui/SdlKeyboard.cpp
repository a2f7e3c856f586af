/*
 * Turns SDL keyboard events into calls on text-entry dialogs or on the focused view. route prefers
 * the attached host while that host lives and shows a dialog, and otherwise goes to the
 * KeyboardFocus target. Each handle overload maps text-input and key-down events and reports
 * whether they were taken. The host is held weakly in a function-local static, so attaching never
 * keeps it alive and a later attach replaces it.
 */
#include "platform/ui/SdlKeyboard.h"

#include <optional>

#include "platform/foundation/Utf16.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/TextEntryHost.h"
#include "platform/window/SdlLibrary.h"

namespace platform::ui {

using platform::SdlApi;
using platform::sdlIfLoaded;

namespace {

std::weak_ptr<TextEntryHost>& attachedHost() {
    static std::weak_ptr<TextEntryHost> host;
    return host;
}

// Keeps Shift, Control and Alt in that order. Each KMOD mask covers both the left and right key.
KeyModifiers modifiersOf(Uint16 mod) {
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0};
}

// The letters count only as the editing shortcuts, with Control: typed, they come as text.
std::optional<Key> keyOf(SDL_Keycode code, const KeyModifiers& modifiers) {
    // With Control, A, C, V and X become shortcut keys. Any other Control combination falls
    // through to the table below, so Control+Left still gives Left while Control+B gives nothing.
    if (modifiers.control) {
        switch (code) {
            case SDLK_a:
                return Key::A;
            case SDLK_c:
                return Key::C;
            case SDLK_v:
                return Key::V;
            case SDLK_x:
                return Key::X;
            default:
                break;
        }
    }
    switch (code) {
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        default:
            return std::nullopt;
    }
}

}  // namespace

void SdlKeyboard::attach(const std::shared_ptr<TextEntryHost>& host) {
    // Without a window there are no keys: SDL is not even loaded then.
    const SdlApi* sdl = sdlIfLoaded();
    if (sdl == nullptr || sdl->SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    attachedHost() = host;
}

bool SdlKeyboard::route(const SDL_Event& event) {
    // A host with no shown dialog is passed over, so keys reach the focused view. Otherwise the
    // host's answer is returned even when false, and the focused view is not tried.
    if (auto host = attachedHost().lock(); host && host->hasShownDialog()) return handle(event, *host);
    if (auto input = KeyboardFocus::target()) return handle(event, *input);
    return false;
}

bool SdlKeyboard::handle(const SDL_Event& event, KeyInput& input) {
    if (event.type == SDL_TEXTINPUT) {
        // An empty text event is not taken.
        if (event.text.text[0] == '\0') return false;
        input.insertText(event.text.text);
        return true;
    }
    // Key releases and all other event types are left to the caller.
    if (event.type != SDL_KEYDOWN) return false;
    const KeyModifiers modifiers = modifiersOf(event.key.keysym.mod);
    const std::optional<Key> key = keyOf(event.key.keysym.sym, modifiers);
    if (!key) return false;
    input.pressKey(*key, modifiers);
    return true;
}

bool SdlKeyboard::handle(const SDL_Event& event, TextEntryHost& host) {
    switch (event.type) {
        case SDL_TEXTINPUT: {
            // The text is decoded lossily from SDL's UTF-8. If it decodes to nothing, typeText is
            // never called and the event is not taken.
            std::u16string text = utf16FromUtf8Lossy(event.text.text);
            return !text.empty() && host.typeText(text);
        }
        case SDL_KEYDOWN:
            // Only Backspace, Return and keypad Enter reach a dialog. Arrows, Tab, Escape and
            // Control shortcuts are not taken here.
            switch (event.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    return host.deleteBackward();
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    return host.pressReturn();
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace platform::ui
