/*
 * Finds SDL2 by its shared-library name and binds its functions by name, through one process-wide
 * lazily loaded library object.
 */
#include "platform/window/SdlLibrary.h"

namespace platform {
namespace {

bool bindSdl(SharedLibrary& library, SdlApi& api) {
    return STAGE_SDL_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

LazyLibrary<SdlApi>& sdlLibrary() {
    // Function-local static, built on the first call of either accessor.
    static LazyLibrary<SdlApi> library("libSDL2-2.0.so.0", bindSdl);
    return library;
}

}  // namespace

const SdlApi* sdl() {
    return sdlLibrary().loadOrReport("window");
}

const SdlApi* sdlIfLoaded() {
    return sdlLibrary().loaded();
}

}  // namespace platform
