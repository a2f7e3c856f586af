#include "platform/gfx/JpegDecoder.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/gfx/JpegLibrary.h"

#include <jerror.h>

namespace platform::gfx {
namespace {

// Progressive files from real encoders have a few dozen scans at most; thousands of tiny
// ones would only make the decoder redo the whole picture each time.
constexpr int kMaxScans = 500;

// Everything libjpeg's callbacks touch. Errors leave through longjmp, so the decoding frame
// keeps its state here, in plain data owned by the caller.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

JpegJob& jobOf(j_common_ptr cinfo) {
    return *static_cast<JpegJob*>(cinfo->client_data);
}

void onError(j_common_ptr cinfo) {
    JpegJob& job = jobOf(cinfo);
    cinfo->err->format_message(cinfo, job.message);
    std::longjmp(job.jump, 1);
}

// Warnings (damaged but readable data) are neither printed nor fatal.
void onMessage(j_common_ptr) {}

void onSourceStart(j_decompress_ptr) {}
void onSourceEnd(j_decompress_ptr) {}

// The whole picture was given at once: asking for more means that it is cut short.
boolean onNeedMoreInput(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

void onSkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& source = *cinfo->src;
    if (static_cast<unsigned long>(count) > source.bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<size_t>(count);
}

void onProgress(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxScans) return;
    JpegJob& job = jobOf(cinfo);
    std::snprintf(job.message, sizeof job.message, "more than %d scans", kMaxScans);
    std::longjmp(job.jump, 1);
}

// One row of CMYK samples as RGBA. Adobe's encoders store the inks inverted (255: none).
void cmykRow(const uint8_t* cmyk, uint8_t* rgba, size_t width, bool inverted) {
    for (size_t x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int light = inverted ? cmyk[c] : 255 - cmyk[c];
            rgba[c] = static_cast<uint8_t>((light * k + 127) / 255);
        }
        rgba[3] = 255;
    }
}

// Fills picture from the bytes; false with job.message set on failure. Only plain data is
// kept in this frame across setjmp; the picture and the row buffer belong to the caller.
bool decodeInto(const JpegApi& api, JpegJob& job, const uint8_t* data, size_t size,
                const PictureLimits& limits, DecodedPicture& picture, std::vector<uint8_t>& cmykBuffer) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = api.jpeg_std_error(&job.errors);
    job.errors.error_exit = onError;
    job.errors.output_message = onMessage;
    cinfo.client_data = &job;  // kept by jpeg_CreateDecompress
    if (setjmp(job.jump)) {
        api.jpeg_destroy_decompress(&cinfo);
        return false;
    }
    api.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    job.source.next_input_byte = data;
    job.source.bytes_in_buffer = size;
    job.source.init_source = onSourceStart;
    job.source.fill_input_buffer = onNeedMoreInput;
    job.source.skip_input_data = onSkipInput;
    job.source.resync_to_restart = api.jpeg_resync_to_restart;
    job.source.term_source = onSourceEnd;
    cinfo.src = &job.source;
    job.progress.progress_monitor = onProgress;
    cinfo.progress = &job.progress;
    // The working memory of a progressive picture (its coefficients) may not exceed what the
    // largest allowed picture takes as RGBA.
    cinfo.mem->max_memory_to_use = static_cast<long>(std::min<int64_t>(limits.maxPixels * 4, LONG_MAX));

    api.jpeg_read_header(&cinfo, TRUE);
    if (!pictureFits(cinfo.image_width, cinfo.image_height, limits)) {
        std::snprintf(job.message, sizeof job.message, "picture of %u x %u is larger than allowed",
                      cinfo.image_width, cinfo.image_height);
        api.jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    api.jpeg_start_decompress(&cinfo);

    const size_t width = cinfo.output_width;
    picture.width = static_cast<int>(cinfo.output_width);
    picture.height = static_cast<int>(cinfo.output_height);
    picture.isGrey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    picture.rgba.assign(width * cinfo.output_height * 4, 0);
    if (cmyk) cmykBuffer.resize(width * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* target = picture.rgba.data() + static_cast<size_t>(cinfo.output_scanline) * width * 4;
        JSAMPROW row = cmyk ? cmykBuffer.data() : target;
        if (api.jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            std::snprintf(job.message, sizeof job.message, "a row cannot be read");
            api.jpeg_destroy_decompress(&cinfo);
            return false;
        }
        if (cmyk) cmykRow(cmykBuffer.data(), target, width, cinfo.saw_Adobe_marker);
    }
    // What follows the last row cannot change the picture, so it is not read.
    api.jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool isJpeg(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::optional<DecodedPicture> decodeJpeg(const uint8_t* data, size_t size, const PictureLimits& limits,
                                         std::string* error) {
    if (!isJpeg(data, size)) {
        if (error) *error = "not a JPEG picture";
        return std::nullopt;
    }
    const JpegApi* api = jpegLibrary();
    if (api == nullptr) {
        if (error) *error = "the JPEG library cannot be loaded";
        return std::nullopt;
    }
    JpegJob job{};
    DecodedPicture picture;
    std::vector<uint8_t> cmykBuffer;
    if (!decodeInto(*api, job, data, size, limits, picture, cmykBuffer)) {
        if (error) *error = job.message;
        return std::nullopt;
    }
    return picture;
}

}  // namespace platform::gfx
