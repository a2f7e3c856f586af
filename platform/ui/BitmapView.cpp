/*
 * Copies a frame's pixel rows into the view's own tightly packed buffer, can force every alpha
 * byte to opaque, and bumps the generation on each change, clearing included, so a consumer
 * comparing generations sees every new picture.
 */
#include "platform/ui/BitmapView.h"

#include <cstring>

namespace platform::ui {

void BitmapView::setPixels(const uint8_t* rows, int width, int height, std::size_t stride, bool opaque) {
    const std::size_t row = static_cast<std::size_t>(width > 0 ? width : 0) * 4;
    // A stride shorter than a row would make source rows overlap; for example, width 100 needs a
    // stride of at least 400 bytes.
    if (rows == nullptr || width <= 0 || height <= 0 || stride < row) {
        clearPixels();
        return;
    }
    // The buffer keeps its capacity from frame to frame, so a page's frames do not allocate.
    pixels_.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels_.data() + row * static_cast<std::size_t>(y), rows + stride * static_cast<std::size_t>(y),
                    row);
    if (opaque) {
        // Starting at 3 and stepping by 4 visits exactly the alpha byte of each pixel.
        for (std::size_t i = 3; i < pixels_.size(); i += 4)
            pixels_[i] = 0xFF;
    }
    width_ = width;
    height_ = height;
    ++generation_;
}

void BitmapView::clearPixels() {
    pixels_.clear();
    width_ = 0;
    height_ = 0;
    ++generation_;
}

}  // namespace platform::ui
