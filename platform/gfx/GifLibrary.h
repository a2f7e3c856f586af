// giflib (libgif.so.7), loaded when the first GIF is decoded rather than at start-up (see
// platform/foundation/LazyLibrary.h). Every call into giflib goes through gifLibrary().
#pragma once

#include <gif_lib.h>

#include "platform/foundation/LazyLibrary.h"

// clang-format off
#define STAGE_GIF_FUNCTIONS(X) \
    X(DGifOpen) X(DGifCloseFile) X(DGifGetRecordType) X(DGifGetImageDesc) X(DGifGetLine) \
    X(DGifGetExtension) X(DGifGetExtensionNext) X(GifErrorString)
// clang-format on

namespace platform::gfx {

struct GifApi {
    STAGE_GIF_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// giflib's functions, the library loaded on the first call; null (the reason logged once)
// when it cannot be loaded.
const GifApi* gifLibrary();

}  // namespace platform::gfx
