// JPEG pictures on libjpeg: baseline and progressive files in grey, YCbCr, RGB or CMYK
// (inverted, as Adobe's encoders store it, when the file says so) come out as opaque 8-bit
// RGBA. As libjpeg's own sources do, bytes that stop before the end-of-image marker are
// read as if it followed: a picture whose rows are all there decodes without it, one whose
// bytes stop before its last row (or before a colour's first scan, or anywhere in an
// arithmetic-coded picture, which cannot tell) is refused, as is one beyond the limits or
// with more scans than an encoder writes. A progressive picture whose bytes stop between
// two scans shows at the precision of the scans read. Orientation tags are not read: the
// picture is given as stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gfx/DecodedPicture.h"

namespace platform::gfx {

// True when the bytes begin as a JPEG does (a start-of-image marker and another marker).
bool isJpeg(const uint8_t* data, size_t size);

// Decodes a JPEG. On failure returns nullopt and, when error is given, a reason.
std::optional<DecodedPicture> decodeJpeg(const uint8_t* data, size_t size, const PictureLimits& limits,
                                         std::string* error = nullptr);

}  // namespace platform::gfx
