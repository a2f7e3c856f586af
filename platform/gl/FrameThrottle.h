// Keeps the GL driver at most two frames ahead of the frame loop. Presenting a frame only
// flushes its drawing; a software rasteriser with threads of its own then works on it while
// the next frame is built, and without a limit it queues frame after frame (with their memory)
// when building is faster than rasterising. After each frame's flush the throttle puts a
// fence behind it and waits for the fence of the frame before, so two frames overlap at most.
// Without fence support it waits for each frame to finish instead.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace platform {

class FrameThrottle {
  public:
    FrameThrottle() = default;
    ~FrameThrottle();
    FrameThrottle(const FrameThrottle&) = delete;
    FrameThrottle& operator=(const FrameThrottle&) = delete;

    // Call after the frame's glFlush, with the frame's context current.
    void frameFlushed();

  private:
    bool prepare();

    bool prepared_ = false;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    PFNEGLCREATESYNCKHRPROC createSync_ = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroySync_ = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC clientWaitSync_ = nullptr;
    EGLSyncKHR previous_ = EGL_NO_SYNC_KHR;
};

}  // namespace platform
