/*
 * Decodes picture bytes into 8-bit RGBA. JPEG and GIF go to their own decoders by their first
 * bytes, and PNG is decoded here with libpng. decodePicture checks the PNG signature and builds a
 * DecodeJob holding the bytes, the read position and the error text. decodeInto then drives
 * libpng, which pulls bytes through readBytes; on an error, onError stores the message in the job
 * and jumps back to decodeInto's setjmp. decodePictureFile reads the whole file and hands its
 * bytes to decodePicture.
 */
#include "platform/gfx/PictureDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/foundation/RegularFile.h"

#include "platform/gfx/GifDecoder.h"
#include "platform/gfx/JpegDecoder.h"

namespace platform {
namespace {

// Everything libpng's callbacks touch; plain data, because errors leave through longjmp.
struct DecodeJob {
    const uint8_t* data;
    size_t size;
    size_t position;
    char message[160];
};

void readBytes(png_structp png, png_bytep out, size_t count) {
    auto* job = static_cast<DecodeJob*>(png_get_io_ptr(png));
    // position never passes size, so the subtraction cannot wrap. png_error does not return: it
    // reaches onError, which longjmps out.
    if (count > job->size - job->position) png_error(png, "the data ends inside the picture");
    std::memcpy(out, job->data + job->position, count);
    job->position += count;
}

void onError(png_structp png, png_const_charp message) {
    auto* job = static_cast<DecodeJob*>(png_get_error_ptr(png));
    // "%s" keeps the message from being read as a format, and snprintf cuts it to 159 characters.
    std::snprintf(job->message, sizeof job->message, "%s", message ? message : "bad picture");
    png_longjmp(png, 1);
}

// Warnings are dropped, and decoding goes on.
void onWarning(png_structp, png_const_charp) {}

// Fills picture from the PNG in job; false with job.message set on failure. Only plain
// data lives in this frame after setjmp; the picture's buffers belong to the caller.
bool decodeInto(DecodeJob& job, const PictureLimits& limits, DecodedPicture& picture,
                std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
    if (png == nullptr) {
        std::snprintf(job.message, sizeof job.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(job.message, sizeof job.message, "out of memory");
        return false;
    }
    // A nonzero return means onError jumped here, and job.message is already set.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, readBytes);
    // libpng rejects a header wider or taller than maxSide while png_read_info reads it.
    png_set_user_limits(png, static_cast<png_uint_32>(limits.maxSide),
                        static_cast<png_uint_32>(limits.maxSide));
    png_set_chunk_malloc_max(png, limits.maxChunkBytes);
    // Caps how many ancillary chunks libpng keeps.
    png_set_chunk_cache_max(png, 1000);
    // Bad CRCs in critical and ancillary chunks are then ignored without a message.
    if (limits.lenientCrc) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!pictureFits(width, height, limits)) {
        std::snprintf(job.message, sizeof job.message, "picture of %u x %u is larger than allowed", width,
                      height);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    // These transforms bring every colour type to 4 bytes a pixel. For example, 2-bit grey without
    // tRNS is expanded to 8 bits, copied into R, G and B, and given an 0xFF alpha filler.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    // No filler when tRNS is present, because png_set_tRNS_to_alpha already adds the alpha
    // channel.
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Makes png_read_image run every interlace pass, so rows end up complete.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Rows are sized at width * 4 below, so any other layout would overrun them.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        std::snprintf(job.message, sizeof job.message, "unexpected row layout");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // A tRNS chunk counts as alpha even when no pixel is actually transparent.
    picture.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTrns;
    picture.isGrey = (colorType & PNG_COLOR_MASK_COLOR) == 0;
    picture.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = picture.rgba.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    // The end chunks are not read: what follows the pixels cannot change them.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::optional<DecodedPicture> decodePicture(const uint8_t* data, size_t size, const PictureLimits& limits,
                                            std::string* error) {
    if (gfx::isJpeg(data, size)) return gfx::decodeJpeg(data, size, limits, error);
    if (gfx::isGif(data, size)) return gfx::decodeGif(data, size, limits, error);
    // Null or short data fails here, before png_sig_cmp reads 8 bytes.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        if (error) *error = "not a PNG, JPEG or GIF picture";
        return std::nullopt;
    }
    DecodeJob job{data, size, 0, {}};
    DecodedPicture picture;
    std::vector<png_bytep> rows;
    if (!decodeInto(job, limits, picture, rows)) {
        // Each false path from decodeInto sets job.message first.
        if (error) *error = job.message;
        return std::nullopt;
    }
    return picture;
}

std::optional<DecodedPicture> decodePictureFile(const std::string& path, const PictureLimits& limits,
                                                std::string* error) {
    Bytes bytes;
    FileProblem problem;
    if (!readWholeFile(path, FileKind::bundleData, bytes, problem)) {
        // The file's failure reason is passed through as the error.
        if (error) *error = problem.reason;
        return std::nullopt;
    }
    return decodePicture(bytes.data(), bytes.size(), limits, error);
}

}  // namespace platform
