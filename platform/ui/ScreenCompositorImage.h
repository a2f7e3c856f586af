// The screen compositor's record of a picture uploaded for image views, and the texture sides
// its files share (internal).
#pragma once

#include <GLES/gl.h>

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenCompositor.h"

namespace platform::ui {

// The side of a texture that holds `side` pixels: the next power of two.
inline int powerOfTwoAtLeast(int side) {
    int p = 1;
    while (p < side)
        p <<= 1;
    return p;
}

// Kept while the picture is in use.
struct ScreenCompositor::CachedImage {
    std::weak_ptr<const UiImage> image;
    GLuint texture = 0;
    int textureW = 0, textureH = 0;
};

}  // namespace platform::ui
