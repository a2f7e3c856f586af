/*
 * Reads the presented screen's framebuffer back into one reused RGBA buffer and writes that buffer
 * as a PNG. Capture issues GL calls, so it needs the GL context current, and writePng only ever
 * sees the last capture.
 */
#include "platform/window/FrameCapture.h"

#include "platform/foundation/Console.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/window/PngWriter.h"

namespace platform {

void FrameCapture::capture(const ScreenFramebuffer& screen) {
    // Four bytes per RGBA pixel: a 1920×1080 screen needs 8294400 bytes. The buffer never shrinks,
    // so a smaller screen reuses the larger buffer.
    const size_t bytes = static_cast<size_t>(screen.width()) * static_cast<size_t>(screen.height()) * 4;
    if (pixels_.size() < bytes) pixels_.resize(bytes);
    width_ = screen.width();
    height_ = screen.height();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    oes().bindFramebuffer(GL_FRAMEBUFFER_OES, screen.framebuffer());
    // Rows are read with no padding, so each row is exactly width×4 bytes, as the PNG writer steps
    // through them.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    // Rebinding the previous framebuffer leaves the caller's drawing target unchanged.
    oes().bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
    ++frames_;
}

bool FrameCapture::writePng(const std::filesystem::path& path) const {
    if (empty()) {
        Console::logf("screenshot %s: no frame was presented", path.c_str());
        return false;
    }
    std::string problem;
    if (!platform::writePng(path, width_, height_, pixels_.data(), PixelRows::bottomFirst, problem)) {
        Console::logf("screenshot %s: %s", path.c_str(), problem.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
