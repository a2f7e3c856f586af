/*
 * Encodes PNG pictures in memory with libpng for tests, and builds RGBA pixel patterns to feed
 * them. encodePng points libpng's output at append, which fills a vector local to the call. It
 * then sets the header, the optional palette and the transparency from a PngSpec, and writes all
 * rows in one call. encodeRgba and encodeRgb are shorthands over encodePng. A libpng error
 * longjmps back to the setjmp point, which frees the write structures and throws.
 */
#include "tests/classes/engine/graphics/PngWriter.h"

#include <png.h>

#include <fstream>
#include <stdexcept>

namespace fixtures {
namespace {

// libpng write callback: the io pointer is the vector given to png_set_write_fn, so each block
// libpng emits is appended in order.
void append(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Output goes to memory, so there is nothing to flush.
void flushNothing(png_structp) {}

// Samples per pixel for a PNG colour type: grey and palette give 1, grey+alpha 2, RGB 3, and any
// other code, including 6 (RGBA), counts as 4.
int channels(int colorType) {
    switch (colorType) {
        case 0:
        case 3:
            return 1;
        case 4:
            return 2;
        case 2:
            return 3;
        default:
            return 4;
    }
}

}  // namespace

std::vector<uint8_t> encodePng(const PngSpec& spec) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on error, so this must be set before the calls below; the structures
    // are freed and the error becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, append, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height),
                 spec.bitDepth, spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette is read as RGB triplets, and the division drops a trailing partial one, e.g. 10
    // bytes give 3 entries.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(spec.palette.data()),
                     static_cast<int>(spec.palette.size() / 3));
    if (!spec.trns.empty()) {
        // For palette pictures tRNS is one alpha per entry; otherwise the bytes are big-endian
        // 16-bit values, e.g. {0x12, 0x34} gives grey 0x1234, and six or more bytes also give red,
        // green and blue.
        if (spec.colorType == 3) {
            png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
        } else {
            png_color_16 colour{};
            colour.gray = static_cast<png_uint_16>(spec.trns[0] << 8 | spec.trns[1]);
            if (spec.trns.size() >= 6) {
                colour.red = static_cast<png_uint_16>(spec.trns[0] << 8 | spec.trns[1]);
                colour.green = static_cast<png_uint_16>(spec.trns[2] << 8 | spec.trns[3]);
                colour.blue = static_cast<png_uint_16>(spec.trns[4] << 8 | spec.trns[5]);
            }
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    png_write_info(png, info);
    // Bits per row rounded up to whole bytes: width 3, grey, depth 1 gives (3 + 7) / 8 = 1 byte,
    // and width 2, RGBA, depth 16 gives 16.
    const size_t rowBytes =
        (static_cast<size_t>(spec.width) * channels(spec.colorType) * spec.bitDepth + 7) / 8;
    std::vector<png_bytep> rows(static_cast<size_t>(spec.height));
    std::vector<uint8_t> samples = spec.samples;
    // The copy is padded with zeros or cut to exactly height rows, so short sample lists still
    // make a full picture and the row pointers stay inside the buffer.
    samples.resize(rowBytes * static_cast<size_t>(spec.height));
    for (int y = 0; y < spec.height; ++y)
        rows[static_cast<size_t>(y)] = samples.data() + rowBytes * static_cast<size_t>(y);
    // Writes every row; with Adam7 set, libpng makes the interlace passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> encodeRgba(int width, int height, const std::vector<uint8_t>& rgba) {
    // The braces fill PngSpec in field order: width, height, colour type 6, depth 8, not
    // interlaced, samples, no palette, no tRNS.
    return encodePng({width, height, 6, 8, false, rgba, {}, {}});
}

std::vector<uint8_t> encodeRgb(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    // Drops every fourth (alpha) byte; a trailing group shorter than four bytes is skipped because
    // i + 3 must be in range.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return encodePng({width, height, 2, 8, false, rgb, {}, {}});
}

std::vector<uint8_t> quadrantPixels(int width, int height) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The split is at width / 2 and height / 2, so with odd sizes the right and bottom
            // parts get the extra column or row: width 5 puts x 0-1 left and 2-4 right.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            uint8_t px[4] = {0, 0, 0, 255};
            if (!right && !bottom) px[0] = 255;
            if (right && !bottom) px[1] = 255;
            if (!right && bottom) px[2] = 255;
            if (right && bottom) px[0] = px[1] = px[2] = 255;
            rgba.insert(rgba.end(), px, px + 4);
        }
    }
    return rgba;
}

std::vector<uint8_t> noisePixels(int width, int height, int seed) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The uint8_t casts wrap each channel modulo 256; for non-negative inputs alpha is 64
            // + (v * 13) % 192, which lies in 64..255.
            const int v = x * 37 + y * 101 + seed * 53;
            rgba.insert(rgba.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v * 7 + y),
                                     static_cast<uint8_t>(x * y + seed), static_cast<uint8_t>(64 + (v * 13) % 192)});
        }
    }
    return rgba;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Opening replaces any existing file, and open or write errors are not reported.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fixtures
