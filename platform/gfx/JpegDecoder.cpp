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
    bool ranOut;              // the decoder read past the bytes and was given an end marker
    bool cutInsideScan;       // ... and a scan still needed data there
    unsigned scannedColours;  // bit c: colour component c had a scan (its rows were started)
};

// What the decoder is given once the bytes are used up, as libjpeg's own sources do: an end
// marker, so that a picture whose last row is there decodes without one of its own.
constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

JpegJob& jobOf(j_common_ptr cinfo) {
    return *static_cast<JpegJob*>(cinfo->client_data);
}

void onError(j_common_ptr cinfo) {
    JpegJob& job = jobOf(cinfo);
    cinfo->err->format_message(cinfo, job.message);
    std::longjmp(job.jump, 1);
}

// Warnings (damaged but readable data) are neither printed nor fatal. One is noted: a scan
// that met the given end marker while it still needed data stops before its last row.
void onMessage(j_common_ptr) {}
void onEmit(j_common_ptr cinfo, int level) {
    JpegJob& job = jobOf(cinfo);
    if (level < 0 && job.ranOut && cinfo->err->msg_code == JWRN_HIT_MARKER) job.cutInsideScan = true;
}

void onSourceStart(j_decompress_ptr) {}
void onSourceEnd(j_decompress_ptr) {}

// The whole picture was given at once: what the decoder asks for beyond it is an end marker.
// Whether rows were missing is judged once the rows are read (picturePresent).
boolean onNeedMoreInput(j_decompress_ptr cinfo) {
    jobOf(reinterpret_cast<j_common_ptr>(cinfo)).ranOut = true;
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void onSkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& source = *cinfo->src;
    if (static_cast<unsigned long>(count) > source.bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<size_t>(count);
}

// Notes the colour components of the scan being read.
void noteScan(JpegJob& job) {
    const jpeg_decompress_struct& cinfo = job.cinfo;
    for (int i = 0; i < cinfo.comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (cinfo.cur_comp_info[i] != nullptr)
            job.scannedColours |= 1u << cinfo.cur_comp_info[i]->component_index;
}

// After the rows are read: false, with the reason, when the bytes stopped before the picture
// did. A picture read to its end marker is whole. One whose bytes ran out is whole when no
// scan still needed data at their end and every colour component had a scan (a progressive
// picture whose later scans are missing is shown at the precision of those read). An
// arithmetic-coded scan does not tell when it runs out, so such a picture needs its marker.
bool picturePresent(JpegJob& job) {
    if (!job.ranOut) return true;
    const char* why = nullptr;
    if (job.cutInsideScan)
        why = "the data ends before the picture's last row";
    else if (job.cinfo.arith_code)
        why = "the data ends before the end of an arithmetic-coded picture";
    else if (job.scannedColours != (1u << job.cinfo.num_components) - 1)
        why = "the data ends before every colour of the picture";
    if (why == nullptr) return true;
    std::snprintf(job.message, sizeof job.message, "%s", why);
    return false;
}

void onProgress(j_common_ptr cinfo) {
    JpegJob& job = jobOf(cinfo);
    noteScan(job);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxScans) return;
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
    job.errors.emit_message = onEmit;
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
    noteScan(job);  // the first scan's header was read with the picture's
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
    const bool whole = picturePresent(job);
    api.jpeg_destroy_decompress(&cinfo);
    return whole;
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
