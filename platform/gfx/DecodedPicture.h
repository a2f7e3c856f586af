// What a picture decoder gives (every format comes out the same way) and the limits it
// works within. Pictures arrive from the resource server, from scripts and over HTTP, so
// a small file must not be able to claim a huge picture or make a decoder work without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;      // an alpha channel, a PNG tRNS chunk or a GIF's transparent colour
    bool isGrey = false;        // stored as grey (a grey PNG, a greyscale JPEG)
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top first, straight alpha
};

struct PictureLimits {
    int maxSide = 16384;
    int64_t maxPixels = 64LL * 1024 * 1024;
    size_t maxChunkBytes = 8 * 1024 * 1024;  // PNG ancillary chunks (text, profiles) above this are refused
    bool lenientCrc = false;                 // PNG: use chunks whose CRC is wrong instead of refusing them
};

// Whether a picture of width x height may be decoded: both sides from 1 to maxSide and no
// more than maxPixels in all.
inline bool pictureFits(int64_t width, int64_t height, const PictureLimits& limits) {
    return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
           width * height <= limits.maxPixels;
}

}  // namespace platform
