// The screen compositor's pictures: bitmap views (a web page's frames, premultiplied BGRA, new
// with every frame of the page) and image views (pictures from files, straight RGBA, fixed),
// both uploaded by one path and kept while their owners live.
#include <GLES/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui/BitmapView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenCompositorPicture.h"

namespace platform::ui {

namespace {

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

// Whether textures take BGRA pixels as they are (EXT_texture_format_BGRA8888).
bool glTakesBgra() {
    static const bool takes = [] {
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return extensions != nullptr && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888") != nullptr;
    }();
    return takes;
}

// The picture (rows of 4 * width bytes) at the texture's top left, the texture made first when
// there is none of the picture's size; BGRA rows are swizzled when GL cannot take them.
void upload(std::unique_ptr<gfx::GLTexture>& texture, const uint8_t* rows, int width, int height, bool bgra,
            std::vector<uint8_t>& swizzled) {
    const bool asBgra = bgra && glTakesBgra();
    const GLenum format = asBgra ? GL_BGRA_EXT : GL_RGBA;
    const uint32_t textureW = gfx::textureSideFor(static_cast<uint32_t>(width));
    const uint32_t textureH = gfx::textureSideFor(static_cast<uint32_t>(height));
    if (!texture || texture->width() != textureW || texture->height() != textureH) {
        texture = gfx::GLTexture::make(textureW, textureH, format, GL_UNSIGNED_BYTE, nullptr,
                                       {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE});
    }
    if (bgra && !asBgra) {
        // Blue and red change places; the buffer keeps its capacity from frame to frame.
        swizzled.assign(rows, rows + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        for (std::size_t i = 0; i + 3 < swizzled.size(); i += 4)
            std::swap(swizzled[i], swizzled[i + 2]);
        rows = swizzled.data();
    }
    texture->replace(0, 0, width, height, rows);
}

}  // namespace

const gfx::GLTexture* ScreenCompositor::pictureFor(const std::shared_ptr<const void>& owner, uint64_t generation,
                                                   const uint8_t* rows, int width, int height, bool bgra) {
    CachedPicture* cached = nullptr;
    for (CachedPicture& each : pictures_) {
        if (each.owner.lock() == owner) cached = &each;
    }
    if (cached == nullptr) {
        pictures_.push_back(CachedPicture{owner, generation, nullptr});
        cached = &pictures_.back();
    }
    if (!cached->texture || cached->generation != generation) {
        upload(cached->texture, rows, width, height, bgra, swizzled_);
        cached->generation = generation;
    }
    return cached->texture->name() != 0 ? cached->texture.get() : nullptr;
}

void ScreenCompositor::releasePictures() {
    pictures_.erase(std::remove_if(pictures_.begin(), pictures_.end(),
                                   [](const CachedPicture& c) { return c.owner.expired(); }),
                    pictures_.end());
}

void ScreenCompositor::drawBitmap(const BitmapView& bitmap, double alpha) {
    if (bitmap.pixelWidth() <= 0 || bitmap.pixelHeight() <= 0) return;
    const gfx::GLTexture* texture = pictureFor(bitmap.shared_from_this(), bitmap.generation(), bitmap.pixels().data(),
                                               bitmap.pixelWidth(), bitmap.pixelHeight(), true);
    if (texture == nullptr) return;
    // The corners themselves, so that a turned or scaled view shows its picture turned too.
    const Rect& b = bitmap.bounds();
    const Point corners[4] = {
        bitmap.convertPointToScreen({b.minX(), b.minY()}), bitmap.convertPointToScreen({b.maxX(), b.minY()}),
        bitmap.convertPointToScreen({b.minX(), b.maxY()}), bitmap.convertPointToScreen({b.maxX(), b.maxY()})};
    GLfloat vertices[8];
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = pixelCorner(corners[i].x, corners[i].y);
        vertices[2 * i] = x;
        vertices[2 * i + 1] = y;
    }
    // The top row is the texture's first.
    const GLfloat s = static_cast<GLfloat>(bitmap.pixelWidth()) / static_cast<GLfloat>(texture->width());
    const GLfloat t = static_cast<GLfloat>(bitmap.pixelHeight()) / static_cast<GLfloat>(texture->height());
    const GLfloat coordinates[8] = {0, 0, s, 0, 0, t, s, t};
    const auto a = static_cast<GLfloat>(alpha);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied
    glColor4f(a, a, a, a);
    texture->drawStrip(vertices, coordinates, 4);
    glColor4f(1, 1, 1, 1);
}

void ScreenCompositor::drawImage(const ImageView& view, double alpha) {
    const std::shared_ptr<const UiImage>& image = view.image();
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() < static_cast<size_t>(image->width) * image->height * 4)
        return;
    // A picture never changes: one generation.
    const gfx::GLTexture* texture = pictureFor(image, 0, image->rgba.data(), image->width, image->height, false);
    if (texture == nullptr) return;
    float box[4];
    screenBox(view, box);
    const float iw = static_cast<float>(image->width), ih = static_cast<float>(image->height);
    const float scale = static_cast<float>(scale_);
    // Columns and rows of the slices: the caps keep their size in points, the middle stretches.
    const bool sliced = view.isStretchable();
    const float capL = sliced ? std::min(static_cast<float>(view.capLeft()), iw) : 0;
    const float capT = sliced ? std::min(static_cast<float>(view.capTop()), ih) : 0;
    const float capR = sliced ? std::max(iw - capL - 1, 0.0f) : 0;
    const float capB = sliced ? std::max(ih - capT - 1, 0.0f) : 0;
    const float xs[4] = {box[0], std::min(box[0] + capL * scale, box[2]), std::max(box[2] - capR * scale, box[0]), box[2]};
    const float ys[4] = {box[3], std::max(box[3] - capT * scale, box[1]), std::min(box[1] + capB * scale, box[3]), box[1]};
    const float us[4] = {0, capL, iw - capR, iw};
    const float vs[4] = {0, capT, ih - capB, ih};
    const auto textureW = static_cast<float>(texture->width()), textureH = static_cast<float>(texture->height());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, static_cast<GLfloat>(alpha));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] <= xs[col] || ys[row] <= ys[row + 1]) continue;
            const GLfloat vertices[8] = {xs[col], ys[row + 1], xs[col + 1], ys[row + 1],
                                         xs[col], ys[row],     xs[col + 1], ys[row]};
            const GLfloat u0 = us[col] / textureW, u1 = us[col + 1] / textureW;
            const GLfloat v0 = vs[row] / textureH, v1 = vs[row + 1] / textureH;
            const GLfloat coordinates[8] = {u0, v1, u1, v1, u0, v0, u1, v0};
            texture->drawStrip(vertices, coordinates, 4);
        }
    }
    glColor4f(1, 1, 1, 1);
}

}  // namespace platform::ui
