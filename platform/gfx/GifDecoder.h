// GIF pictures on giflib: the first frame, laid on the picture's logical screen (the
// frame's own extent when the screen has no size), comes out as 8-bit RGBA. Pixels of the
// frame's transparent colour, of colours past its colour table and of the screen outside
// the frame are clear; later frames of an animation are not read, nor is anything after
// the first frame's rows: a frame whose rows are all there decodes without its blocks'
// terminator and the trailer. A screen or frame beyond the limits, a frame without a
// colour table or one that stops before its last row is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gfx/DecodedPicture.h"

namespace platform::gfx {

// True when the bytes begin with a GIF signature ("GIF87a" or "GIF89a").
bool isGif(const uint8_t* data, size_t size);

// Decodes a GIF's first frame. On failure returns nullopt and, when error is given, a reason.
std::optional<DecodedPicture> decodeGif(const uint8_t* data, size_t size, const PictureLimits& limits,
                                        std::string* error = nullptr);

}  // namespace platform::gfx
