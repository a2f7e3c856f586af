// The screen: an offscreen framebuffer with a colour and a depth renderbuffer, standing in
// for the drawable layer of the phone's view. Presentation is a hook, so a window or a
// PNG writer can show what was drawn; headless runs leave it empty.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gl/FrameThrottle.h"

namespace platform {

class ScreenFramebuffer {
  public:
    using PresentHook = std::function<void(const ScreenFramebuffer&)>;

    // A framebuffer of width x height with an RGBA8 colour renderbuffer and a 16-bit
    // depth renderbuffer, left bound. Null when the sizes are out of range or the
    // framebuffer is incomplete ("failed to make complete framebuffer object %x").
    static std::unique_ptr<ScreenFramebuffer> create(int width, int height);
    ~ScreenFramebuffer();
    ScreenFramebuffer(const ScreenFramebuffer&) = delete;
    ScreenFramebuffer& operator=(const ScreenFramebuffer&) = delete;

    GLuint framebuffer() const { return framebuffer_; }
    GLuint colorRenderbuffer() const { return colorRenderbuffer_; }
    GLuint depthRenderbuffer() const { return depthRenderbuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void setPresentHook(PresentHook hook) { presentHook_ = std::move(hook); }
    // Finishes the frame's drawing (at most two frames are left in the driver's hands) and
    // hands the screen to the hook.
    void present();

    // The whole screen as RGBA rows, top row first.
    std::vector<uint8_t> readRGBA() const;

  private:
    ScreenFramebuffer() = default;

    GLuint framebuffer_ = 0;
    GLuint colorRenderbuffer_ = 0;
    GLuint depthRenderbuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    PresentHook presentHook_;
    FrameThrottle throttle_;
};

// The fixed-function state every drawing call relies on, set once per layout: viewport
// and orthographic projection over width x height, identity model-view, 2D texturing,
// blending for premultiplied alpha (ONE, ONE_MINUS_SRC_ALPHA), vertex and texture
// coordinate arrays, opaque black clear colour and the scissor test.
void applyScreenDrawingState(int width, int height);

// Rows order for readFramebufferRGBA.
enum class RowOrder { topFirst, bottomFirst };

// Reads the rectangle (x, y, w, h) in GL coordinates (y from the bottom) of framebuffer
// as RGBA bytes, then binds the framebuffer that was bound before again. topFirst
// returns the rows from the top of the rectangle down (script order). Empty when the
// rectangle is empty or negative.
std::vector<uint8_t> readFramebufferRGBA(GLuint framebuffer, int x, int y, int w, int h,
                                         RowOrder order = RowOrder::topFirst);

}  // namespace platform
