#include "platform/audio/OpenAlLibrary.h"

#include "platform/foundation/Console.h"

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
    static const OpenAlApi* const api = [] {
        const OpenAlApi* table = library().load();
        if (table == nullptr) Console::logf("sound: %s; sound is silent", library().problem().c_str());
        return table;
    }();
    return api;
}

const OpenAlApi& openal() {
    return *library().loaded();
}

}  // namespace platform::audio
