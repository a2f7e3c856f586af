// SDL2, loaded when the first window opens rather than at start-up, so that a headless run
// never loads it and the display libraries it pulls in (see platform/foundation/LazyLibrary.h).
// Every call into SDL goes through sdl().
#pragma once

#include <SDL.h>

#include "platform/foundation/LazyLibrary.h"

// clang-format off
#define STAGE_SDL_FUNCTIONS(X) \
    X(SDL_SetHint) X(SDL_GetHint) X(SDL_InitSubSystem) X(SDL_WasInit) X(SDL_GetError) X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) X(SDL_GetWindowID) X(SDL_CreateRenderer) X(SDL_DestroyRenderer) \
    X(SDL_RenderSetLogicalSize) X(SDL_RenderClear) X(SDL_RenderCopyEx) X(SDL_RenderPresent) \
    X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_SetTextureBlendMode) X(SDL_UpdateTexture) \
    X(SDL_PollEvent) X(SDL_StartTextInput) X(SDL_GetClipboardText) \
    X(SDL_SetClipboardText) X(SDL_free)
// clang-format on

namespace platform {

struct SdlApi {
    STAGE_SDL_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// SDL's functions, the library loaded on the first call; null (the reason logged once) when
// it cannot be loaded.
const SdlApi* sdl();
// SDL's functions if an earlier sdl() loaded them, else null; never loads the library.
const SdlApi* sdlIfLoaded();

}  // namespace platform
