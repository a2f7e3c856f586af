#include "platform/gfx/JpegLibrary.h"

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
