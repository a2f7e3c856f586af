// A view that shows a picture of premultiplied BGRA pixels (a web page's last frame) stretched
// over its bounds. The screen's compositor uploads the picture only when it changed, which it
// tells by the picture's generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class BitmapView : public View {
  public:
    using View::View;

    // Copies a picture of width x height pixels whose rows lie `stride` bytes apart; a picture
    // without pixels, or a stride shorter than a row, empties the view. `opaque`: the source's
    // alpha bytes mean nothing and every pixel is taken as opaque.
    void setPixels(const uint8_t* rows, int width, int height, std::size_t stride, bool opaque = false);
    void clearPixels();

    // Rows of 4 * width bytes, top row first.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // Changes with every new picture.
    uint64_t generation() const { return generation_; }

  private:
    std::vector<uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace platform::ui
