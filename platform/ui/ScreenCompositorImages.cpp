// The screen compositor's image views.
#include <algorithm>

#include "platform/gl/GLContext.h"
#include "platform/gl/GLReleaseQueue.h"
#include "platform/ui/ScreenCompositorImage.h"

namespace platform::ui {

// Removes the entries whose picture has expired, or with all set every entry, and hands each
// removed texture to releaseGLObject. The lambda's return decides removal, so the release call
// runs only for entries that are actually erased.
void ScreenCompositor::releaseImages(bool all) {
    images_.erase(std::remove_if(images_.begin(), images_.end(),
                                 [all](const CachedImage& c) {
                                     if (!all && !c.image.expired()) return false;
                                     releaseGLObject(GLObjectKind::texture, c.texture);
                                     return true;
                                 }),
                  images_.end());
}

// Returns without drawing when there is no picture, either side is zero or negative, or rgba holds
// fewer than width * height * 4 bytes.
void ScreenCompositor::drawImage(const ImageView& view, double alpha) {
    const std::shared_ptr<const UiImage>& image = view.image();
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() < static_cast<size_t>(image->width) * image->height * 4)
        return;
    CachedImage* cached = nullptr;
    // Matches by identity of the shared picture. An expired entry locks to null, which cannot
    // equal the non-null picture checked above, and with several matches the last one wins.
    for (CachedImage& c : images_)
        if (c.image.lock() == image) cached = &c;
    if (!cached) {
        CachedImage made;
        made.image = image;
        // Sides are rounded up to powers of two, so a 100x30 picture gets a 128x32 texture and
        // fills only its top left. Texture coordinates below are therefore divided by these sides,
        // not by the picture's.
        made.textureW = powerOfTwoAtLeast(image->width);
        made.textureH = powerOfTwoAtLeast(image->height);
        glGenTextures(1, &made.texture);
        glBindTexture(GL_TEXTURE_2D, made.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Allocates the whole power-of-two storage without data, then copies the picture into its
        // top-left corner.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, made.textureW, made.textureH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE,
                        image->rgba.data());
        images_.push_back(made);
        cached = &images_.back();
    }
    float box[4];
    screenBox(view, box);
    const float iw = static_cast<float>(image->width), ih = static_cast<float>(image->height);
    const float scale = static_cast<float>(scale_);
    // Columns and rows of the slices: the caps keep their size in points, the middle stretches.
    const bool sliced = view.isStretchable();
    // With a 20x10 picture, capLeft 8 and capTop 4: capL 8, capR 11, capT 4 and capB 5, leaving a
    // middle column and row one pixel wide. A capLeft of 30 clamps to 20, and capR becomes max(-1,
    // 0) = 0.
    const float capL = sliced ? std::min(static_cast<float>(view.capLeft()), iw) : 0;
    const float capT = sliced ? std::min(static_cast<float>(view.capTop()), ih) : 0;
    const float capR = sliced ? std::max(iw - capL - 1, 0.0f) : 0;
    const float capB = sliced ? std::max(ih - capT - 1, 0.0f) : 0;
    // Caps are image pixels times scale_, clamped to the box. With scale 2, a box from 0 to 100
    // and the caps above, xs is {0, 16, 78, 100}. Rows run from box[3], which meets the picture's
    // first row (v 0), to box[1].
    const float xs[4] = {box[0], std::min(box[0] + capL * scale, box[2]), std::max(box[2] - capR * scale, box[0]), box[2]};
    const float ys[4] = {box[3], std::max(box[3] - capT * scale, box[1]), std::min(box[1] + capB * scale, box[3]), box[1]};
    const float us[4] = {0, capL, iw - capR, iw};
    const float vs[4] = {0, capT, ih - capB, ih};
    glBindTexture(GL_TEXTURE_2D, cached->texture);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, static_cast<GLfloat>(alpha));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Skips slices with no width or height. When the view is not sliced, all caps are 0
            // and xs is {box[0], box[0], box[2], box[2]}, so only the middle slice draws the whole
            // picture.
            if (xs[col + 1] <= xs[col] || ys[row] <= ys[row + 1]) continue;
            // Corners are in triangle-strip order, and the texture coordinates follow the same
            // order.
            const GLfloat vertices[8] = {xs[col], ys[row + 1], xs[col + 1], ys[row + 1],
                                         xs[col], ys[row],     xs[col + 1], ys[row]};
            const GLfloat u0 = us[col] / cached->textureW, u1 = us[col + 1] / cached->textureW;
            const GLfloat v0 = vs[row] / cached->textureH, v1 = vs[row + 1] / cached->textureH;
            const GLfloat coordinates[8] = {u0, v1, u1, v1, u0, v0, u1, v0};
            glVertexPointer(2, GL_FLOAT, 0, vertices);
            glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }
    // Restores opaque white so that later draws are not faded by this view's alpha.
    glColor4f(1, 1, 1, 1);
}

}  // namespace platform::ui
