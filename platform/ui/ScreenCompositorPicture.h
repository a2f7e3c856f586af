// The screen compositor's record of a picture it uploaded for a view (internal): a bitmap
// view's picture, or an image view's.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/GLTexture.h"
#include "platform/ui/ScreenCompositor.h"

namespace platform::ui {

// Kept while its owner lives: the bitmap view, or the image view's picture. Its generation
// is the owner's when it was uploaded; the picture lies at the texture's top left.
struct ScreenCompositor::CachedPicture {
    std::weak_ptr<const void> owner;
    uint64_t generation = 0;
    std::unique_ptr<gfx::GLTexture> texture;
};

}  // namespace platform::ui
