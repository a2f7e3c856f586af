// The screen compositor's record of a picture uploaded for image views (internal).
#pragma once

#include <GLES/gl.h>

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenCompositor.h"

namespace platform::ui {

// Kept while the picture is in use.
struct ScreenCompositor::CachedImage {
    std::weak_ptr<const UiImage> image;
    GLuint texture = 0;
    int textureW = 0, textureH = 0;
};

}  // namespace platform::ui
