// libFuzzer target for pictures from bytes (scripts' createImage, pictures over HTTP):
// any bytes go through the one picture-decoding entry, which tells PNG, JPEG and GIF by
// their first bytes, and a decoded picture on into the upload bitmaps of the texture
// formats a picture from bytes can take. Limits are lowered so that inputs stay quick.
#include <cstddef>
#include <cstdint>

#include "classes/engine/graphics/TexturePixels.h"
#include "platform/gfx/PictureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::PictureLimits limits;
    limits.maxSide = 4096;
    limits.maxPixels = 1 << 20;
    auto picture = platform::decodePicture(data, size, limits);
    if (!picture) return 0;
    const PictureLayout layout =
        layoutPicture(static_cast<uint32_t>(picture->width), static_cast<uint32_t>(picture->height), true);
    pictureBitmap(*picture, choosePictureFormat(*picture, false), layout);
    return 0;
}
