/*
 * Encodes JPEG and GIF test pictures into byte vectors in memory. encodeJpeg drives libjpeg's
 * compressor from a JpegSpec, and encodeJpegRgb and encodeGreyHalvesJpeg only build specs for it.
 * encodeGif drives giflib's encoder from a GifSpec and appends its output to a vector through a
 * write callback. The GIF path uses helpers from the anonymous namespace: a colour-table builder
 * that pads to a power of two, an RAII closer for early exits, and a check that turns GIF_ERROR
 * into an exception. Each call owns all of its encoder state, so calls share nothing.
 */
#include "tests/platform/gfx/PictureWriters.h"

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace fixtures {

std::vector<uint8_t> encodeJpeg(const JpegSpec& spec) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);  // fixture data: an encoder error ends the test program
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // jpeg_mem_dest makes libjpeg allocate the output buffer; the pointer and size are read only
    // after jpeg_finish_compress, and the buffer is released with std::free.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(spec.width);
    cinfo.image_height = static_cast<JDIMENSION>(spec.height);
    cinfo.input_components = spec.components;
    // The colour space follows the component count: 1 is grey, 4 is CMYK, and any other count,
    // including the default 3, is treated as RGB.
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after it; the quality, progression
    // and marker settings come after it because the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    if (spec.progressive) jpeg_simple_progression(&cinfo);
    // The Adobe marker flag is touched only for CMYK; other colour spaces keep the library
    // default.
    if (spec.components == 4) cinfo.write_Adobe_marker = spec.adobeMarker ? TRUE : FALSE;
    // cinfo.scan_info points into this vector, so it must stay alive through jpeg_start_compress
    // and every scanline write, which it does by living in this scope.
    std::vector<jpeg_scan_info> scans;
    if (spec.scanPerColour) {
        // num_components was set by jpeg_set_defaults from the colour space (1 grey, 3 for RGB
        // stored as YCbCr, 4 CMYK). Each entry is one scan of one component covering coefficients
        // 0 to 63 with no successive approximation, and it replaces any script set by
        // jpeg_simple_progression.
        for (int c = 0; c < cinfo.num_components; ++c)
            scans.push_back({1, {c, 0, 0, 0}, 0, 63, 0, 0});
        cinfo.scan_info = scans.data();
        cinfo.num_scans = static_cast<int>(scans.size());
    }
    cinfo.arith_code = spec.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // Bytes per row, computed in size_t; a 640-wide RGB picture gives 1920.
    const size_t stride = static_cast<size_t>(spec.width) * static_cast<size_t>(spec.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes a non-const row pointer. Each row starts at next_scanline times stride, so
        // samples must hold height times stride bytes.
        auto* row = const_cast<JSAMPLE*>(spec.samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied out before the malloc'd libjpeg buffer is freed.
    std::vector<uint8_t> bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

std::vector<uint8_t> encodeJpegRgb(int width, int height, const std::vector<uint8_t>& rgba) {
    JpegSpec spec;
    spec.width = width;
    spec.height = height;
    // For each complete RGBA group, the first three bytes are appended: 2x1 pixels in 8 bytes give
    // 6 samples. A trailing partial group is skipped because of the i + 3 < size test.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        spec.samples.insert(spec.samples.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                            rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    return encodeJpeg(spec);
}

std::vector<uint8_t> encodeGreyHalvesJpeg(int width, int height, uint8_t left, uint8_t right) {
    JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.components = 1;
    // Columns below width / 2 take left. With width 5, columns 0 and 1 are left and columns 2 to 4
    // are right, so an odd width gives the extra column to the right.
    for (int i = 0; i < width * height; ++i)
        spec.samples.push_back(i % width < width / 2 ? left : right);
    return encodeJpeg(spec);
}

namespace {

// giflib's write callback: UserData is the vector given to EGifOpen, and returning count tells
// giflib that every byte was taken.
int appendBytes(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// Returns no map for an empty palette. The count starts at 2 and doubles until it holds every
// triplet: 1 triplet gives 2, 4 triplets (12 bytes) give 4, and 5 triplets give 8. Entries past
// the given ones stay black.
ColourMap colourMap(const std::vector<uint8_t>& triplets) {
    if (triplets.empty()) return nullptr;
    int count = 2;
    while (count * 3 < static_cast<int>(triplets.size()))
        count *= 2;
    std::vector<GifColorType> colours(static_cast<size_t>(count), GifColorType{0, 0, 0});
    for (size_t i = 0; i * 3 < triplets.size(); ++i)
        colours[i] = {triplets[i * 3], triplets[i * 3 + 1], triplets[i * 3 + 2]};
    return ColourMap(GifMakeMapObject(count, colours.data()));
}

// Closes the encoder on every way out; a failure to finish is reported by encodeGif.
struct EncoderCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        EGifCloseFile(gif, &ignored);
    }
};

void check(int result, const char* what) {
    if (result == GIF_ERROR) throw std::runtime_error(std::string("GIF fixture: ") + what);
}

}  // namespace

// Writes the screen descriptor with the global table. Then, for each frame, it writes an optional
// graphic control extension, the image descriptor with its local table, and its rows in the order
// they are stored.
std::vector<uint8_t> encodeGif(const GifSpec& spec) {
    std::vector<uint8_t> bytes;
    int error = 0;
    // bytes is declared before encoder, so it is still alive when EncoderCloser flushes into it on
    // an early throw.
    std::unique_ptr<GifFileType, EncoderCloser> encoder(EGifOpen(&bytes, appendBytes, &error));
    if (!encoder) throw std::runtime_error("GIF fixture: cannot open the encoder");
    GifFileType* gif = encoder.get();
    // Selects the GIF89a header, which the graphic control extension belongs to.
    EGifSetGifVersion(gif, true);
    ColourMap global = colourMap(spec.palette);
    // Colour resolution 8 and background index 0; a null global map writes no global table.
    check(EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 8, 0, global.get()), "screen");
    for (const GifFrame& frame : spec.frames) {
        if (frame.transparent >= 0) {
            // A packed byte of 1 sets only the transparent-colour flag, the next two bytes give a
            // zero delay, and the last byte is the transparent index.
            const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(frame.transparent)};
            check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), "graphic control");
        }
        ColourMap local = colourMap(frame.palette);
        check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                               local.get()),
              "frame");
        std::vector<int> rows;
        if (frame.interlaced) {
            // GIF interlace passes start at rows 0, 4, 2 and 1 and step by 8, 8, 4 and 2. A height
            // of 5 writes rows 0, 4, 2, 1, 3.
            constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < frame.height; y += kStep[pass])
                    rows.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                rows.push_back(y);
        }
        // Rows are written in stored order while indexes keeps them top first, so each row is
        // copied out by its image y. indexes must hold width times height bytes.
        for (int y : rows) {
            std::vector<GifPixelType> line(frame.indexes.begin() + y * frame.width,
                                           frame.indexes.begin() + (y + 1) * frame.width);
            check(EGifPutLine(gif, line.data(), frame.width), "line");
        }
    }
    // release hands the pointer to EGifCloseFile so the closer cannot close it a second time. The
    // result is checked, so a failed final write throws instead of returning partial bytes.
    check(EGifCloseFile(encoder.release(), &error), "close");
    return bytes;
}

}  // namespace fixtures
