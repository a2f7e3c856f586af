// A copy of the last presented screen, read back from the GL framebuffer into one buffer
// that is reused frame after frame (rows bottom first, as GL reads them). The window shows
// it; a screenshot writes it as PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class ScreenFramebuffer;

class FrameCapture {
  public:
    // Reads the whole screen; the buffer grows only when the screen does.
    void capture(const ScreenFramebuffer& screen);
    bool empty() const { return frames_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint64_t frames() const { return frames_; }
    // RGBA, rows bottom first.
    const uint8_t* pixels() const { return pixels_.data(); }

    // The last capture as a PNG file; false with a console line when there is none or the file
    // cannot be written.
    bool writePng(const std::filesystem::path& path) const;

  private:
    std::vector<uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace platform
