#include "platform/gl/FrameThrottle.h"

#include <GLES/gl.h>

#include <cstring>

namespace platform {

bool FrameThrottle::prepare() {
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
    if (previous_ != EGL_NO_SYNC_KHR) {
        clientWaitSync_(display_, previous_, 0, EGL_FOREVER_KHR);
        destroySync_(display_, previous_);
    }
    previous_ = fence;
    if (fence == EGL_NO_SYNC_KHR) glFinish();
}

FrameThrottle::~FrameThrottle() {
    if (previous_ != EGL_NO_SYNC_KHR && destroySync_ && eglGetCurrentDisplay() == display_)
        destroySync_(display_, previous_);
}

}  // namespace platform
