// libjpeg (libjpeg-turbo's libjpeg.so.62), loaded when the first JPEG is decoded rather than
// at start-up (see platform/foundation/LazyLibrary.h): a run that shows only PNG pictures
// never loads it. Every call into libjpeg goes through jpegLibrary().
#pragma once

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include "platform/foundation/LazyLibrary.h"

// clang-format off
#define STAGE_JPEG_FUNCTIONS(X) \
    X(jpeg_std_error) X(jpeg_CreateDecompress) X(jpeg_destroy_decompress) X(jpeg_read_header) \
    X(jpeg_start_decompress) X(jpeg_read_scanlines) X(jpeg_resync_to_restart)
// clang-format on

namespace platform::gfx {

struct JpegApi {
    STAGE_JPEG_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// libjpeg's functions, the library loaded on the first call; null (the reason logged once)
// when it cannot be loaded.
const JpegApi* jpegLibrary();

}  // namespace platform::gfx
