/*
 * Installs SDL's clipboard as the UI clipboard's store, but only when SDL is loaded and its video
 * subsystem is initialised. Reading a null clipboard gives an empty string.
 */
#include "platform/ui/SdlClipboard.h"

#include <string>

#include "platform/ui/Clipboard.h"
#include "platform/window/SdlLibrary.h"

namespace platform::ui {

void SdlClipboard::install() {
    const SdlApi* sdl = sdlIfLoaded();
    if (sdl == nullptr || sdl->SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    Clipboard::setStore({[sdl] {
                             char* text = sdl->SDL_GetClipboardText();
                             if (text == nullptr) return std::string();
                             // The text is copied before SDL_free, because the caller must free
                             // the buffer SDL returns.
                             std::string copy(text);
                             sdl->SDL_free(text);
                             return copy;
                         },
                         [sdl](const std::string& text) { sdl->SDL_SetClipboardText(text.c_str()); }});
}

}  // namespace platform::ui
