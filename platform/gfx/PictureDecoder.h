// The platform's picture decoder: the one entry through which every picture from bytes or
// from a file is decoded. The format is told by the data's first bytes: PNG (libpng, here),
// JPEG and GIF (the first frame) (platform/gfx). Every format comes out as 8-bit RGBA with
// straight alpha; no colour management is applied, so pixel values stay as stored. PNG
// gives every colour type (palette, grey, grey with alpha, RGB, RGBA, 1 to 16 bits,
// interlaced), a tRNS chunk counting as alpha. Sizes are limited so that a small file
// cannot claim a huge picture (pictures arrive from the resource server and from scripts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gfx/DecodedPicture.h"

namespace platform {

// Decodes a PNG, JPEG or GIF picture. On failure returns nullopt and, when error is given, a reason.
std::optional<DecodedPicture> decodePicture(const uint8_t* data, size_t size,
                                            const PictureLimits& limits = {}, std::string* error = nullptr);

// Reads and decodes a picture file.
std::optional<DecodedPicture> decodePictureFile(const std::string& path, const PictureLimits& limits = {},
                                                std::string* error = nullptr);

}  // namespace platform
