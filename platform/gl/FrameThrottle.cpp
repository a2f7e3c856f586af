/*
 * Keeps the CPU from running more than kFramesInFlight frames ahead of the GPU. After each flushed
 * frame it places an EGL fence in a ring and waits for the fence placed that many frames earlier.
 * prepare looks up the fence functions once. Without them, or when creating a fence fails, it
 * calls glFinish.
 */
#include "platform/gl/FrameThrottle.h"

#include <GLES/gl.h>

#include <cstring>

namespace platform {

bool FrameThrottle::prepare() {
    // Set first, so a failed lookup is not tried again on later frames.
    prepared_ = true;
    display_ = eglGetCurrentDisplay();
    if (display_ == EGL_NO_DISPLAY) return false;
    const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
    if (extensions == nullptr || std::strstr(extensions, "EGL_KHR_fence_sync") == nullptr) return false;
    createSync_ = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    destroySync_ = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    clientWaitSync_ = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
    return createSync_ && destroySync_ && clientWaitSync_;
}

void FrameThrottle::frameFlushed() {
    if (!prepared_) prepare();
    if (!createSync_) {
        glFinish();
        return;
    }
    EGLSyncKHR fence = createSync_(display_, EGL_SYNC_FENCE_KHR, nullptr);
    // The ring slot about to be reused holds the fence from kFramesInFlight frames ago, and
    // waiting on it bounds the lag.
    EGLSyncKHR& oldest = fences_[next_];
    if (oldest != EGL_NO_SYNC_KHR) {
        clientWaitSync_(display_, oldest, 0, EGL_FOREVER_KHR);
        destroySync_(display_, oldest);
    }
    oldest = fence;
    next_ = (next_ + 1) % kFramesInFlight;
    if (fence == EGL_NO_SYNC_KHR) glFinish();
}

FrameThrottle::~FrameThrottle() {
    // Fences are destroyed only while the display they were made on is still current.
    if (!destroySync_ || eglGetCurrentDisplay() != display_) return;
    for (EGLSyncKHR fence : fences_)
        if (fence != EGL_NO_SYNC_KHR) destroySync_(display_, fence);
}

}  // namespace platform
