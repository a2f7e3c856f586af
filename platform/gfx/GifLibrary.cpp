#include "platform/gfx/GifLibrary.h"

// The library is loaded by soname 7, the interface of giflib 5.1 and later 5.x (DGifCloseFile
// with an error argument); headers of another version would build calls that do not match it,
// so the build stops here instead.
static_assert(GIFLIB_MAJOR == 5 && GIFLIB_MINOR >= 1,
              "gif_lib.h is not of giflib 5.1 or later 5.x, the "
              "interface of libgif.so.7");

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
