/*
 * Builds the offscreen screen framebuffer through the OES table and presents frames. present()
 * flushes, lets the FrameThrottle bound the frames in flight, deletes GL objects queued by other
 * threads and then calls the hook, which can read the pixels back. readFramebufferRGBA binds the
 * target framebuffer, waits for the GPU, reads the pixels, restores the previous binding and flips
 * the rows if asked. Destruction hands the three GL names to the release queue, so it may happen
 * on any thread.
 */
#include "platform/gl/ScreenFramebuffer.h"

#include <cstring>

#include "platform/foundation/Console.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLReleaseQueue.h"

namespace platform {

std::unique_ptr<ScreenFramebuffer> ScreenFramebuffer::create(int width, int height) {
    const OesFramebufferApi& fb = oes();
    // complete() is false until a GLContext has loaded the table, so this also catches a screen
    // made before its context.
    if (!fb.complete()) {
        Console::log("GL: no framebuffer functions; make a GLContext first");
        return nullptr;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &maxSize);
    // A zero or negative renderbuffer limit falls back to the texture size limit.
    if (maxSize <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Clears any error these queries left behind, so it is not reported later by unrelated GL
    // code.
    while (glGetError() != GL_NO_ERROR) {
    }
    // For example, with a limit of 4096, 5000 x 100 is refused, and 0 x 100 is refused whatever
    // the limit.
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        Console::logf("GL: screen size %d x %d refused (1 to %d)", width, height, maxSize);
        return nullptr;
    }
    std::unique_ptr<ScreenFramebuffer> screen(new ScreenFramebuffer());
    fb.genFramebuffers(1, &screen->framebuffer_);
    fb.genRenderbuffers(1, &screen->colorRenderbuffer_);
    fb.bindFramebuffer(GL_FRAMEBUFFER_OES, screen->framebuffer_);
    fb.bindRenderbuffer(GL_RENDERBUFFER_OES, screen->colorRenderbuffer_);
    fb.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                               screen->colorRenderbuffer_);
    // The renderbuffer's own size is read back and stored, and the depth storage below uses it
    // instead of the arguments.
    fb.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &screen->width_);
    fb.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &screen->height_);

    fb.genRenderbuffers(1, &screen->depthRenderbuffer_);
    fb.bindRenderbuffer(GL_RENDERBUFFER_OES, screen->depthRenderbuffer_);
    fb.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, screen->width_, screen->height_);
    fb.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                               screen->depthRenderbuffer_);

    GLenum status = fb.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        Console::logf("failed to make complete framebuffer object %x", status);
        // The discarded object's destructor hands the names made so far to the release queue.
        return nullptr;
    }
    // The colour renderbuffer stays bound, as presentation expects.
    fb.bindRenderbuffer(GL_RENDERBUFFER_OES, screen->colorRenderbuffer_);
    return screen;
}

// Goes through the queue because the last owner may be on a thread without the context; zero names
// are ignored there.
ScreenFramebuffer::~ScreenFramebuffer() {
    releaseGLObject(GLObjectKind::framebuffer, framebuffer_);
    releaseGLObject(GLObjectKind::renderbuffer, colorRenderbuffer_);
    releaseGLObject(GLObjectKind::renderbuffer, depthRenderbuffer_);
}

void ScreenFramebuffer::present() {
    // Flush comes first because the throttle's fence must follow the frame's drawing commands.
    glFlush();
    throttle_.frameFlushed();
    // Frees objects that other threads released while this frame was built; it does nothing when
    // called off the owning thread.
    drainGLReleases();
    if (presentHook_) presentHook_(*this);
}

std::vector<uint8_t> ScreenFramebuffer::readRGBA() const {
    return readFramebufferRGBA(framebuffer_, 0, 0, width_, height_, RowOrder::topFirst);
}

void applyScreenDrawingState(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with the origin at the bottom left, and depth from 0 to 100.
    glOrthof(0, static_cast<GLfloat>(width), 0, static_cast<GLfloat>(height), 0, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
}

std::vector<uint8_t> readFramebufferRGBA(GLuint framebuffer, int x, int y, int w, int h, RowOrder order) {
    // Returns before touching GL, so an empty or negative rectangle or a missing table leaves the
    // bindings as they were.
    if (w <= 0 || h <= 0 || !oes().complete()) return {};
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    oes().bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    // Waits until all queued drawing is done, so the read sees the finished frame.
    glFinish();
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(h));
    // With alignment 1 the rows are packed at exactly w * 4 bytes, matching rowBytes; the setting
    // stays at 1 after the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    oes().bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
    // glReadPixels fills the bottom row first, so topFirst swaps rows from both ends; with h = 3,
    // rows 0 and 2 swap and row 1 stays.
    if (order == RowOrder::topFirst) {
        std::vector<uint8_t> row(rowBytes);
        for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
            uint8_t* a = pixels.data() + static_cast<size_t>(top) * rowBytes;
            uint8_t* b = pixels.data() + static_cast<size_t>(bottom) * rowBytes;
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }
    return pixels;
}

}  // namespace platform
