/*
 * Binds each function listed in STAGE_OPENAL_FUNCTIONS from one lazily loaded library. openal
 * dereferences the loaded table, so loadOpenal must have succeeded before it is called.
 */
#include "platform/audio/OpenAlLibrary.h"

namespace platform::audio {
namespace {

bool bindOpenal(SharedLibrary& library, OpenAlApi& api) {
    return STAGE_OPENAL_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

LazyLibrary<OpenAlApi>& library() {
    static LazyLibrary<OpenAlApi> openalLibrary("libopenal.so.1", bindOpenal);
    return openalLibrary;
}

}  // namespace

const OpenAlApi* loadOpenal() {
    return library().loadOrReport("sound", "; sound is silent");
}

const OpenAlApi& openal() {
    return *library().loaded();
}

}  // namespace platform::audio
