/*
 * Encodes an RGBA buffer with libpng as an 8-bit RGB PNG, taking rows top or bottom first as the
 * caller says. Each failure returns false and leaves a short reason in problem. The file is closed
 * on every return by its owning pointer, and libpng's structures are destroyed on each path after
 * they are made.
 */
#include "platform/window/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Used as the deleter of the file pointer, so early returns and the libpng error jump still close
// the file.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

bool writePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba, PixelRows rows,
              std::string& problem) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        problem = "nothing to write";
        return false;
    }
    // Mode "wb" replaces any file already at the path.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        problem = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        problem = "out of memory";
        return false;
    }
    // libpng jumps back here on an encoding error from any later call, so this branch is the error
    // path for everything below it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        problem = "the picture could not be encoded";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows hold RGBA; the fourth byte of each pixel is dropped as it is written.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        // Bottom-first buffers are read in reverse: with height 4, output row 0 comes from source
        // row 3.
        const int source = rows == PixelRows::topFirst ? row : height - 1 - row;
        png_write_row(png, rgba + static_cast<size_t>(source) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing before the pointer closes the file catches stdio write errors, such as a full disk,
    // that would otherwise go unreported.
    if (std::fflush(file.get()) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace platform
