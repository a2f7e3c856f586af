#include "platform/gfx/GifLibrary.h"

namespace platform::gfx {
namespace {

bool bindGif(SharedLibrary& library, GifApi& api) {
    return STAGE_GIF_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

}  // namespace

const GifApi* gifLibrary() {
    static LazyLibrary<GifApi> library("libgif.so.7", bindGif);
    return library.loadOrReport("pictures", "; GIF pictures are not decoded");
}

}  // namespace platform::gfx
