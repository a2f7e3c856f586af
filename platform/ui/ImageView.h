// An image view: a picture (8-bit RGBA, rows top first) drawn into the view's bounds, either
// scaled whole or, with cap insets, as a nine-slice whose corners keep their size and whose
// edges and middle stretch. A view without a picture draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

struct UiImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Size size() const { return {static_cast<double>(width), static_cast<double>(height)}; }
};

class ImageView : public View {
  public:
    using View::View;
    explicit ImageView(std::shared_ptr<const UiImage> image) : image_(std::move(image)) {
        if (image_) setFrame({{0, 0}, image_->size()});
    }

    const std::shared_ptr<const UiImage>& image() const { return image_; }
    void setImage(std::shared_ptr<const UiImage> image) { image_ = std::move(image); }
    // The stretchable image's fixed left and top caps (the right and bottom caps are the picture's
    // size minus the cap minus one, as a stretchable image made from left/top caps has).
    void setCaps(double left, double top) {
        capLeft_ = left;
        capTop_ = top;
    }
    double capLeft() const { return capLeft_; }
    double capTop() const { return capTop_; }
    bool isStretchable() const { return capLeft_ > 0 || capTop_ > 0; }

  private:
    std::shared_ptr<const UiImage> image_;
    double capLeft_ = 0;
    double capTop_ = 0;
};

}  // namespace platform::ui
