#include "platform/gfx/JpegLibrary.h"

// The library is loaded by the soname of the 6.2 interface; headers of another version would
// build calls it refuses (jpeg_CreateDecompress checks the version and the struct size), and
// every JPEG would be refused at run time, so the build stops here instead.
static_assert(JPEG_LIB_VERSION == 62, "jpeglib.h is not of libjpeg 6.2, the interface of libjpeg.so.62");

namespace platform::gfx {
namespace {

bool bindJpeg(SharedLibrary& library, JpegApi& api) {
    return STAGE_JPEG_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

}  // namespace

const JpegApi* jpegLibrary() {
    static LazyLibrary<JpegApi> library("libjpeg.so.62", bindJpeg);
    return library.loadOrReport("pictures", "; JPEG pictures are not decoded");
}

}  // namespace platform::gfx
