// Test fixtures: PNG pictures encoded in memory with libpng, so that no binary pictures
// are kept in the tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = 6;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    // Samples row by row in the colour type's layout (16-bit samples big-endian), packed
    // as libpng expects for depths below 8.
    std::vector<uint8_t> samples;
    std::vector<uint8_t> palette;  // RGB triplets
    std::vector<uint8_t> trns;     // palette alphas, or the transparent grey/RGB as 16-bit values
};

std::vector<uint8_t> encodePng(const PngSpec& spec);

// An 8-bit RGBA picture from straight RGBA pixels.
std::vector<uint8_t> encodeRgba(int width, int height, const std::vector<uint8_t>& rgba);
// An 8-bit RGB picture (no alpha) from RGBA pixels whose alpha is ignored.
std::vector<uint8_t> encodeRgb(int width, int height, const std::vector<uint8_t>& rgba);

// RGBA pixels of a picture split into quadrants: top-left red, top-right green,
// bottom-left blue, bottom-right white.
std::vector<uint8_t> quadrantPixels(int width, int height);

// RGBA pixels that differ from their neighbours in every channel, alpha from 64 to 255,
// so that a picture drawn a pixel off, flipped wrongly or blended twice looks different.
std::vector<uint8_t> noisePixels(int width, int height, int seed);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fixtures
