#include "platform/ui/SdlKeyboard.h"

#include "platform/foundation/Utf16.h"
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

int watchKeys(void*, SDL_Event* event) {
    if (auto host = attachedHost().lock()) SdlKeyboard::handle(*event, *host);
    return 1;
}

}  // namespace

void SdlKeyboard::attach(const std::shared_ptr<TextEntryHost>& host) {
    // Without a window there are no keys: SDL is not even loaded then.
    const SdlApi* sdl = sdlIfLoaded();
    if (sdl == nullptr || sdl->SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    static bool watching = false;
    attachedHost() = host;
    if (!watching) {
        sdl->SDL_AddEventWatch(&watchKeys, nullptr);
        sdl->SDL_StartTextInput();
        watching = true;
    }
}

bool SdlKeyboard::handle(const SDL_Event& event, TextEntryHost& host) {
    switch (event.type) {
        case SDL_TEXTINPUT: {
            std::u16string text = utf16FromUtf8Lossy(event.text.text);
            return !text.empty() && host.typeText(text);
        }
        case SDL_KEYDOWN:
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
