#include "classes/engine/graphics/Graphics.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "classes/engine/api/SysDef.h"
#include "classes/engine/graphics/Font.h"
#include "classes/engine/graphics/Image.h"
#include "classes/engine/graphics/QuadBatch.h"
#include "classes/engine/graphics/Texture2D.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLReleaseQueue.h"

namespace {

// The bound-framebuffer record, and whether the target it holds is the screen. Atomic
// because an image (and its target) may be dropped on another thread.
std::atomic<GLuint> boundRecord{0};
std::atomic<bool> boundIsScreen{false};

int screenW = 0;
int screenH = 0;

// The one batch of gathered pictures (one GL context, main thread) and how many Batch
// scopes are open.
QuadBatch openBatch;
int batchScopes = 0;

// One UTF-16 unit of a string: its glyph on the font's atlas or, when it has none there,
// its own picture.
struct GlyphPicture {
    std::optional<GlyphAtlas::Glyph> placed;
    std::shared_ptr<Image> image;
    int width() const { return placed ? placed->width : image ? image->getWidth() : 0; }
};
// string -> font height -> one glyph per UTF-16 unit.
using GlyphRow = std::vector<GlyphPicture>;
std::unordered_map<std::u16string, std::unordered_map<int, GlyphRow>>& stringGlyphs() {
    static std::unordered_map<std::u16string, std::unordered_map<int, GlyphRow>> cache;
    return cache;
}

int clampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

Graphics::Graphics() {
    screenW = SysDef::getScreenW();
    screenH = SysDef::getScreenH();
    rectW = screenW;
    rectH = screenH;
}

Graphics::~Graphics() {
    // A deleted framebuffer's name can be handed out again; the record must not keep it.
    GLuint mine = framebuffer;
    if (mine != 0 && boundRecord.compare_exchange_strong(mine, 0)) boundIsScreen = false;
    if (!isScreen_) {
        platform::releaseGLObject(platform::GLObjectKind::framebuffer, framebuffer);
        platform::releaseGLObject(platform::GLObjectKind::renderbuffer, colorRenderbuffer);
    }
}

GLuint Graphics::boundFramebuffer() {
    return boundRecord;
}
int Graphics::screenWidth() {
    return screenW;
}
int Graphics::screenHeight() {
    return screenH;
}
size_t Graphics::cachedStrings() {
    return stringGlyphs().size();
}

Graphics::Batch::Batch() {
    ++batchScopes;
}

Graphics::Batch::~Batch() {
    if (--batchScopes == 0) openBatch.flush();
}

void Graphics::flush() {
    openBatch.flush();
}

void Graphics::setBuffer(GLuint newFramebuffer, GLuint newColorRenderbuffer, int width, int height) {
    framebuffer = newFramebuffer;
    colorRenderbuffer = newColorRenderbuffer;
    frameWidth = width;
    frameHeight = height;
}

void Graphics::bindSelfBuffer() {
    if (!drawable_) return;
    if (boundRecord == framebuffer) return;
    flush();  // gathered pictures belong to the target bound until now
    boundRecord = framebuffer;
    boundIsScreen = isScreen_;
    if (platform::oes().bindFramebuffer) platform::oes().bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    glViewport(0, 0, frameWidth, frameHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, static_cast<GLfloat>(frameWidth), 0, static_cast<GLfloat>(frameHeight), 0, 100);
    setClip(rectX, rectY, rectW, rectH);
}

void Graphics::setColor(int32_t color) {
    flush();
    const uint32_t value = static_cast<uint32_t>(color);
    alpha = value < 0x1000000u ? 100.0f : static_cast<float>(std::min<uint32_t>(value >> 24, 100));
    r = static_cast<float>((value >> 16) & 0xFF) / 255.0f;
    g = static_cast<float>((value >> 8) & 0xFF) / 255.0f;
    b = static_cast<float>(value & 0xFF) / 255.0f;
}

void Graphics::setStoredClip(int x, int y, int w, int h) {
    rectX = x;
    rectY = y;
    rectW = w;
    rectH = h;
}

void Graphics::setClip(int x, int y, int w, int h) {
    flush();
    setStoredClip(x, y, w, h);
    if (!drawable_) return;
    const int glY = boundIsScreen ? clampToInt(static_cast<int64_t>(frameHeight) - y - h) : y;
    glScissor(x, glY, w, h);
}

void Graphics::setGLColor(float red, float green, float blue, float opacity) {
    flush();  // gathered pictures are drawn in the colour they were drawn with
    glColor4f(red, green, blue, opacity);
}

void Graphics::drawShorts(GLenum mode, const int64_t* xy, int count) const {
    // Coordinates travel as 16-bit integers, as they always have: larger values wrap.
    GLfloat vertices[10];
    for (int i = 0; i < count * 2; ++i)
        vertices[i] = static_cast<GLshort>(xy[i]);
    // The colour is drawn through the context's white texture, as pictures are drawn: the
    // same pixels as untextured drawing, without a pipeline state of its own for the
    // renderer to prepare (each new one costs the software renderer a shader).
    static const GLfloat whiteTexels[10] = {};
    platform::GLContext* context = platform::GLContext::current();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, context != nullptr ? context->whiteTexture() : 0);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, whiteTexels);
    glDrawArrays(mode, 0, count);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void Graphics::fillRect(int x, int y, int w, int h) {
    flush();
    if (!drawable_) return;
    const int64_t top = isScreen_ ? int64_t{screenH} - y : int64_t{y} + h;
    const int64_t right = int64_t{x} + w;
    const int64_t corners[8] = {x, top, x, top - h, right, top - h, right, top};
    // An opaque fill of every pixel of the screen (a frame's background, usually) is a clear:
    // the same pixels, without shading each one through the blending the fill is drawn with.
    // Not in an image: its texture reaches past the picture to power-of-two sides, and a clear
    // would colour that margin too, which a scaled drawing of the image samples at its edges.
    if (isScreen_ && alpha >= 100 && coversWholeTarget(corners)) {
        GLfloat previous[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
        glClearColor(r, g, b, 1);
        // The clip holds the whole target, so it is set aside: with it on, the renderer would
        // make the clear a shaded rectangle of its own (shaders and all) instead of a plain fill.
        const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        if (scissored) glEnable(GL_SCISSOR_TEST);
        glClearColor(previous[0], previous[1], previous[2], previous[3]);
        return;
    }
    setGLColor(r, g, b, alpha / 100.0f);
    drawShorts(GL_TRIANGLE_FAN, corners, 4);
    setGLColor(1, 1, 1, 1);
}

bool Graphics::coversWholeTarget(const int64_t* corners) const {
    // The corners as drawShorts passes them on: 16-bit, wrapped.
    GLshort left = INT16_MAX, right = INT16_MIN, bottom = INT16_MAX, top = INT16_MIN;
    for (int i = 0; i < 8; i += 2) {
        const auto cx = static_cast<GLshort>(corners[i]);
        const auto cy = static_cast<GLshort>(corners[i + 1]);
        left = std::min(left, cx);
        right = std::max(right, cx);
        bottom = std::min(bottom, cy);
        top = std::max(top, cy);
    }
    if (left > 0 || bottom > 0 || right < frameWidth || top < frameHeight) return false;
    // Drawn as bindSelfBuffer set up the target: the whole of it in view, no other transform,
    // and a clip that cuts nothing off.
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    if (view[0] != 0 || view[1] != 0 || view[2] != frameWidth || view[3] != frameHeight) return false;
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i)
        if (modelview[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    if (!glIsEnabled(GL_SCISSOR_TEST)) return true;
    GLint clip[4];
    glGetIntegerv(GL_SCISSOR_BOX, clip);
    return clip[0] <= 0 && clip[1] <= 0 && int64_t{clip[0]} + clip[2] >= frameWidth &&
           int64_t{clip[1]} + clip[3] >= frameHeight;
}

void Graphics::drawRect(int x, int y, int w, int h) {
    flush();
    if (!drawable_) return;
    const int64_t top = isScreen_ ? int64_t{screenH} - y : int64_t{y} + h;
    const int64_t right = int64_t{x} + w;
    const int64_t corners[10] = {x, top, x, top - h, right, top - h, right, top, x, top};
    setGLColor(r, g, b, 1);
    drawShorts(GL_LINE_STRIP, corners, 5);
    setGLColor(1, 1, 1, 1);
}

void Graphics::drawLine(int x1, int y1, int x2, int y2) {
    flush();
    if (!drawable_) return;
    const int64_t ends[4] = {x1, isScreen_ ? int64_t{screenH} - y1 : y1, x2,
                             isScreen_ ? int64_t{screenH} - y2 : y2};
    setGLColor(r, g, b, 1);
    drawShorts(GL_LINE_STRIP, ends, 2);
    setGLColor(1, 1, 1, 1);
}

void Graphics::drawRegion(const Image* image, int subX, int subY, int subW, int subH, int flip, int toX,
                          int toY, int) {
    if (image == nullptr || image->getTexture() == nullptr || !drawable_) return;
    drawTextureRegion(image->sharedTexture(), subX, subY, subW, subH, flip, toX, toY);
}

void Graphics::drawTextureRegion(const std::shared_ptr<const Texture2D>& texture, int subX, int subY, int subW,
                                 int subH, int flip, int toX, int toY) {
    if (flip < 0 || flip > 3) flip = 0;
    float top;
    if (isScreen_) {
        top = static_cast<float>(static_cast<int64_t>(screenH) - toY);
    } else {
        // An image target's rows lie upside down relative to how its texture is drawn later.
        top = static_cast<float>(static_cast<int64_t>(toY) + subH);
        flip ^= 1;
    }
    if (batchScopes > 0)
        openBatch.add(texture, static_cast<float>(toX), top, subX, subY, subW, subH, flip);
    else
        texture->drawAtPoint(static_cast<float>(toX), top, subX, subY, subW, subH, flip);
}

void Graphics::drawImage(const Image* image, int toX, int toY, int anchor) {
    if (image == nullptr) return;
    drawRegion(image, 0, 0, image->getWidth(), image->getHeight(), 0, toX, toY, anchor);
}

void Graphics::drawString(std::u16string_view text, int x, int y) {
    if (text.empty() || !drawable_) return;
    setGLColor(r, g, b, 1);
    auto& cache = stringGlyphs();
    std::u16string key(text);
    auto entry = cache.find(key);
    if (entry == cache.end()) {
        if (cache.size() >= kMaxCachedStrings) cache.clear();
        entry = cache.emplace(std::move(key), std::unordered_map<int, GlyphRow>()).first;
    }
    if (curFont) {
        auto row = entry->second.find(curFont->getHeight());
        if (row == entry->second.end()) {
            GlyphRow glyphs;
            glyphs.reserve(text.size());
            for (char16_t unit : text) {
                GlyphPicture glyph{curFont->getCharGlyph(unit), nullptr};
                if (!glyph.placed) glyph.image = curFont->getCharImage(std::u16string_view(&unit, 1));
                glyphs.push_back(std::move(glyph));
            }
            row = entry->second.emplace(curFont->getHeight(), std::move(glyphs)).first;
        }
        // The glyphs share their atlas pages, so a string is drawn with one call or a few.
        Batch glyphs;
        int64_t penX = x;
        for (const GlyphPicture& glyph : row->second) {
            if (glyph.placed) {
                drawTextureRegion(glyph.placed->page, glyph.placed->x, glyph.placed->y, glyph.placed->width,
                                  glyph.placed->height, 0, clampToInt(penX), y);
            } else {
                drawImage(glyph.image.get(), clampToInt(penX), y, 0);
            }
            penX += glyph.width();
        }
    }
    setGLColor(1, 1, 1, 1);
}
