// The screen compositor's clipping views and rounded corners. A clipping view's box is a
// scissor rectangle, intersected with the clips around it; its rounded corners are a mask: the
// pixels under the four corner squares are saved before the view draws and put back afterwards
// outside the arcs, so that what the view and its subviews drew there is gone, whatever lay
// below.
#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gfx/GLTexture.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

// Points along each quarter arc: enough for the small radii of the UI's boxes.
constexpr int kArcSteps = 8;
constexpr int kArcPoints = kArcSteps + 1;

// The unit circle's points along each quarter arc, quarter q starting at q quarter turns
// (anticlockwise, y up), worked out once.
using ArcTable = std::array<std::array<std::array<float, 2>, kArcPoints>, 4>;

const ArcTable& unitArcs() {
    static const ArcTable table = [] {
        ArcTable arcs{};
        for (int quarter = 0; quarter < 4; ++quarter) {
            for (int i = 0; i < kArcPoints; ++i) {
                const double angle = quarter * (M_PI / 2) + (M_PI / 2) * i / kArcSteps;
                arcs[quarter][i] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
            }
        }
        return arcs;
    }();
    return table;
}

// The points of one corner's arc, the unit arc of its quarter scaled to the radius around
// (cx, cy), written from `at` on.
void writeArc(GLfloat* at, float cx, float cy, float radius, int quarter) {
    for (const auto& [dx, dy] : unitArcs()[quarter]) {
        *at++ = cx + radius * dx;
        *at++ = cy + radius * dy;
    }
}

// The four corners of a box (left, bottom, right, top): each its point and the centre and
// quarter of its arc.
struct Corner {
    float x, y, cx, cy;
    int quarter;
};

std::array<Corner, 4> cornersOf(const std::array<float, 4>& b, float r) {
    return {{{b[2], b[3], b[2] - r, b[3] - r, 0},    // top right
             {b[0], b[3], b[0] + r, b[3] - r, 1},    // top left
             {b[0], b[1], b[0] + r, b[1] + r, 2},    // bottom left
             {b[2], b[1], b[2] - r, b[1] + r, 3}}};  // bottom right
}

// The whole pixels (x, y, width, height) between a corner and its arc's centre, one more each
// side, inside the scissor box: every pixel the corner's fan can cover.
std::array<int, 4> cornerSquare(const Corner& c, const std::array<int, 4>& scissor) {
    const int left = std::max(static_cast<int>(std::floor(std::min(c.x, c.cx))) - 1, scissor[0]);
    const int bottom = std::max(static_cast<int>(std::floor(std::min(c.y, c.cy))) - 1, scissor[1]);
    const int right = std::min(static_cast<int>(std::ceil(std::max(c.x, c.cx))) + 1, scissor[0] + scissor[2]);
    const int top = std::min(static_cast<int>(std::ceil(std::max(c.y, c.cy))) + 1, scissor[1] + scissor[3]);
    return {left, bottom, std::max(0, right - left), std::max(0, top - bottom)};
}

}  // namespace

float ScreenCompositor::cornerRadiusIn(const View& view, const float box[4]) const {
    const float r = static_cast<float>(view.cornerRadius() * scale_);
    return std::max(0.0f, std::min({r, (box[2] - box[0]) / 2, (box[3] - box[1]) / 2}));
}

void ScreenCompositor::fillRounded(const View& view, double red, double green, double blue, double alpha) {
    std::array<float, 4> box;
    screenBox(view, box.data());
    const float r = cornerRadiusIn(view, box.data());
    if (r <= 0) {
        fillBox(box, red, green, blue, alpha);
        return;
    }
    // One convex fan from the middle around the four arcs, back to the first arc's start.
    std::array<GLfloat, 2 * (1 + 4 * kArcPoints + 1)> points;
    points[0] = (box[0] + box[2]) / 2;
    points[1] = (box[1] + box[3]) / 2;
    GLfloat* at = points.data() + 2;
    for (const Corner& c : cornersOf(box, r)) {
        writeArc(at, c.cx, c.cy, r, c.quarter);
        at += 2 * kArcPoints;
    }
    at[0] = points[2];
    at[1] = points[3];
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(static_cast<GLfloat>(red), static_cast<GLfloat>(green), static_cast<GLfloat>(blue),
              static_cast<GLfloat>(alpha));
    glVertexPointer(2, GL_FLOAT, 0, points.data());
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(points.size() / 2));
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void ScreenCompositor::beginClip(const View& view) {
    Clip clip{};
    screenBox(view, clip.box.data());
    // The box in whole pixels, inside the screen and the clip around it.
    int left = static_cast<int>(std::floor(clip.box[0])), bottom = static_cast<int>(std::floor(clip.box[1]));
    int right = static_cast<int>(std::ceil(clip.box[2])), top = static_cast<int>(std::ceil(clip.box[3]));
    const std::array<int, 4> outer = clips_.empty() ? std::array<int, 4>{0, 0, composite_->width(), screenH_}
                                                    : clips_.back().scissor;
    left = std::max(left, outer[0]);
    bottom = std::max(bottom, outer[1]);
    right = std::min(right, outer[0] + outer[2]);
    top = std::min(top, outer[1] + outer[3]);
    clip.scissor = {left, bottom, std::max(0, right - left), std::max(0, top - bottom)};
    clip.radius = cornerRadiusIn(view, clip.box.data());

    if (clip.radius > 0 && clip.scissor[2] > 0 && clip.scissor[3] > 0) {
        // The pixels under the box's four corner squares, to be put back outside the arcs: each
        // square side by side in the depth's texture, `slot` texels apart.
        const std::size_t depth = clips_.size();
        if (savedCorners_.size() <= depth) savedCorners_.resize(depth + 1);
        std::unique_ptr<gfx::GLTexture>& texture = savedCorners_[depth];
        const std::array<Corner, 4> corners = cornersOf(clip.box, clip.radius);
        clip.slot = 1;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            clip.saved[k] = cornerSquare(corners[k], clip.scissor);
            clip.slot = std::max({clip.slot, clip.saved[k][2], clip.saved[k][3]});
        }
        const uint32_t w = gfx::textureSideFor(static_cast<uint32_t>(4 * clip.slot));
        const uint32_t h = gfx::textureSideFor(static_cast<uint32_t>(clip.slot));
        if (!texture || w > texture->width() || h > texture->height()) {
            const uint32_t grownW = texture ? std::max(w, texture->width()) : w;
            const uint32_t grownH = texture ? std::max(h, texture->height()) : h;
            texture = gfx::GLTexture::make(grownW, grownH, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, {GL_NEAREST, GL_NEAREST});
        }
        glBindTexture(GL_TEXTURE_2D, texture->name());
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const std::array<int, 4>& square = clip.saved[k];
            if (square[2] == 0 || square[3] == 0) continue;
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(k) * clip.slot, 0, square[0], square[1],
                                square[2], square[3]);
        }
    } else {
        clip.radius = 0;
    }
    clips_.push_back(clip);
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.scissor[0], clip.scissor[1], clip.scissor[2], clip.scissor[3]);
}

void ScreenCompositor::endClip() {
    if (clips_.empty()) return;
    const Clip clip = clips_.back();
    if (clip.radius > 0) {
        // The saved pixels back in each corner, between the corner and its arc.
        const gfx::GLTexture& saved = *savedCorners_[clips_.size() - 1];
        const float r = clip.radius;
        glBindTexture(GL_TEXTURE_2D, saved.name());
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4f(1, 1, 1, 1);
        const std::array<Corner, 4> corners = cornersOf(clip.box, r);
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Corner& c = corners[k];
            const std::array<int, 4>& square = clip.saved[k];
            if (square[2] == 0 || square[3] == 0) continue;
            std::array<GLfloat, 2 * (1 + kArcPoints)> points, texels;
            points[0] = c.x;
            points[1] = c.y;
            writeArc(points.data() + 2, c.cx, c.cy, r, c.quarter);
            // A point's texel: where it lies in the square, in the square's slot.
            const float slotX = static_cast<float>(static_cast<int>(k) * clip.slot - square[0]);
            const float slotY = static_cast<float>(-square[1]);
            for (std::size_t i = 0; i < points.size(); i += 2) {
                texels[i] = (points[i] + slotX) / static_cast<float>(saved.width());
                texels[i + 1] = (points[i + 1] + slotY) / static_cast<float>(saved.height());
            }
            glVertexPointer(2, GL_FLOAT, 0, points.data());
            glTexCoordPointer(2, GL_FLOAT, 0, texels.data());
            glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(points.size() / 2));
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    clips_.pop_back();
    if (clips_.empty()) {
        glDisable(GL_SCISSOR_TEST);
    } else {
        const std::array<int, 4>& outer = clips_.back().scissor;
        glScissor(outer[0], outer[1], outer[2], outer[3]);
    }
}

}  // namespace platform::ui
