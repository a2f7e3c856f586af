// Test fixtures: JPEG and GIF pictures encoded in memory with libjpeg and giflib, so that
// no binary pictures are kept in the tree. (PNG pictures: tests/classes/engine/graphics/PngWriter.h.)
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

struct JpegSpec {
    int width = 1;
    int height = 1;
    int components = 3;            // 1 grey, 3 RGB (stored as YCbCr), 4 CMYK
    std::vector<uint8_t> samples;  // row by row, `components` bytes a pixel
    int quality = 95;
    bool progressive = false;
    bool adobeMarker = true;     // CMYK only: with it the inks are stored inverted (255: none)
    bool scanPerColour = false;  // sequential, each colour component in a scan of its own
    bool arithmetic = false;     // arithmetic coding in place of Huffman coding
};

std::vector<uint8_t> encodeJpeg(const JpegSpec& spec);
// A colour JPEG from RGBA pixels whose alpha is ignored.
std::vector<uint8_t> encodeJpegRgb(int width, int height, const std::vector<uint8_t>& rgba);
// A grey JPEG whose left half has the grey level `left` and whose right half `right`.
std::vector<uint8_t> encodeGreyHalvesJpeg(int width, int height, uint8_t left, uint8_t right);

struct GifFrame {
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<uint8_t> indexes;  // colour indexes row by row, top first
    std::vector<uint8_t> palette;  // a local colour table (RGB triplets); empty: none
    int transparent = -1;          // the transparent colour index (-1: none)
    bool interlaced = false;       // stored in the four interlaced passes
};

struct GifSpec {
    int screenWidth = 1, screenHeight = 1;
    std::vector<uint8_t> palette;  // the global colour table (RGB triplets); empty: none
    std::vector<GifFrame> frames;
};

// A colour table of four: 0 red, 1 green, 2 blue, 3 white.
inline const std::vector<uint8_t> kFourColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// Colour tables are padded with black to a power of two entries.
std::vector<uint8_t> encodeGif(const GifSpec& spec);

}  // namespace fixtures
