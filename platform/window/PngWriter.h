// Writes RGBA pixels as an 8-bit RGB PNG file (libpng), for screenshots of the screen. The
// screen is opaque, so the alpha the framebuffer holds (what blending left there) is dropped:
// a screenshot shows what the player sees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

enum class PixelRows { topFirst, bottomFirst };

// Writes width x height RGBA pixels (4 bytes each, rows packed) to the file, replacing it.
// False, with the reason in problem, when the file cannot be written.
bool writePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, PixelRows rows,
              std::string& problem);

}  // namespace platform
