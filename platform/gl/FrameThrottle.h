// Keeps at most two flushed frames in the GL driver's hands. Presenting a frame only flushes
// its drawing; a software rasteriser with threads of its own then works on it while the next
// frames are built, and without a limit it queues frame after frame (with their memory) when
// building is faster than rasterising. After each frame's flush the throttle puts a fence
// behind it and waits for the fence of the frame two before. Without fence support it waits
// for each frame to finish instead.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>
#include <cstddef>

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
    static constexpr size_t kFramesInFlight = 2;
    // The fences of the last frames, oldest at next_.
    std::array<EGLSyncKHR, kFramesInFlight> fences_{EGL_NO_SYNC_KHR, EGL_NO_SYNC_KHR};
    size_t next_ = 0;
};

}  // namespace platform
