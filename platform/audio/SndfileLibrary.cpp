/*
 * Binds the functions listed in STAGE_SNDFILE_FUNCTIONS. The function-local static loads the
 * library on the first sndfile call and returns the same table after that.
 */
#include "platform/audio/SndfileLibrary.h"

namespace platform::audio {
namespace {

bool bindSndfile(SharedLibrary& library, SndfileApi& api) {
    return STAGE_SNDFILE_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

}  // namespace

const SndfileApi* sndfile() {
    static LazyLibrary<SndfileApi> library("libsndfile.so.1", bindSndfile);
    return library.loadOrReport("sound", "; sound files do not play");
}

}  // namespace platform::audio
