#include "platform/window/SdlLibrary.h"

#include "platform/foundation/Console.h"

namespace platform {
namespace {

bool bindSdl(SharedLibrary& library, SdlApi& api) {
    return STAGE_SDL_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

LazyLibrary<SdlApi>& sdlLibrary() {
    static LazyLibrary<SdlApi> library("libSDL2-2.0.so.0", bindSdl);
    return library;
}

}  // namespace

const SdlApi* sdl() {
    static const SdlApi* const api = [] {
        const SdlApi* loaded = sdlLibrary().load();
        if (loaded == nullptr) Console::logf("window: %s", sdlLibrary().problem().c_str());
        return loaded;
    }();
    return api;
}

const SdlApi* sdlIfLoaded() {
    return sdlLibrary().loaded();
}

}  // namespace platform
