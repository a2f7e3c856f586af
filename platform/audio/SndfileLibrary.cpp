#include "platform/audio/SndfileLibrary.h"

#include "platform/foundation/Console.h"

namespace platform::audio {
namespace {

bool bindSndfile(SharedLibrary& library, SndfileApi& api) {
    return STAGE_SNDFILE_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

}  // namespace

const SndfileApi* sndfile() {
    static LazyLibrary<SndfileApi> library("libsndfile.so.1", bindSndfile);
    static const SndfileApi* const api = [] {
        const SndfileApi* loaded = library.load();
        if (loaded == nullptr) Console::logf("sound: %s; sound files do not play", library.problem().c_str());
        return loaded;
    }();
    return api;
}

}  // namespace platform::audio
