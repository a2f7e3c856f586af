// The platform's picture decoder, on libpng: every colour type (palette, grey, grey with
// alpha, RGB, RGBA, 1 to 16 bits, interlaced) comes out as 8-bit RGBA with straight
// alpha, a tRNS chunk counting as alpha. No colour management is applied, so pixel
// values stay as stored. Sizes are limited so that a small file cannot claim a huge
// picture (pictures arrive from the resource server and from scripts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;      // an alpha channel or a tRNS chunk
    bool isGrey = false;        // grey or grey-with-alpha colour type
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top first, straight alpha
};

struct PictureLimits {
    int maxSide = 16384;
    int64_t maxPixels = 64LL * 1024 * 1024;
    size_t maxChunkBytes = 8 * 1024 * 1024;  // ancillary chunks (text, profiles) above this are refused
    bool lenientCrc = false;                 // use chunks whose CRC is wrong instead of refusing them
};

// Decodes a PNG. On failure returns nullopt and, when error is given, a reason.
std::optional<DecodedPicture> decodePicture(const uint8_t* data, size_t size,
                                            const PictureLimits& limits = {}, std::string* error = nullptr);

// Reads and decodes a PNG file.
std::optional<DecodedPicture> decodePictureFile(const std::string& path, const PictureLimits& limits = {},
                                                std::string* error = nullptr);

}  // namespace platform
