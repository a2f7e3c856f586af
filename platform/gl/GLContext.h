// The GL context: an OpenGL ES 1.1 context from EGL on Mesa's surfaceless platform, so
// that drawing works with no display at all. It stands in for the phone's rendering
// context; the screen is an offscreen framebuffer (ScreenFramebuffer.h).
//
// The framebuffer-object functions of GL_OES_framebuffer_object are not exported by the
// GL library, so they are fetched through eglGetProcAddress into one table (oes()).
#pragma once

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <memory>
#include <thread>

namespace platform {

// The OES framebuffer entry points this engine uses.
struct OesFramebufferApi {
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC framebufferRenderbuffer = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC renderbufferStorage = nullptr;
    PFNGLGETRENDERBUFFERPARAMETERIVOESPROC getRenderbufferParameteriv = nullptr;

    bool complete() const;
};

// The table loaded by the first GLContext; all null before.
const OesFramebufferApi& oes();

class GLContext {
  public:
    // A new context, made current on the calling thread, which becomes its owner.
    // Null (with a console message) when EGL, the ES 1.1 context or the framebuffer
    // extension is not available.
    static std::unique_ptr<GLContext> create();
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Makes the context current on the calling thread, which becomes its owner
    // (the thread GL objects are deleted on).
    bool makeCurrent();

    // The live context of the process, if any (there is one per process).
    static GLContext* current();
    // True on the thread that owns the live context.
    static bool onOwnerThread();

    EGLDisplay display() const { return display_; }

    // A 1x1 opaque white RGBA texture of this context, made on first use (it goes with the
    // context). Flat colours drawn through it, modulated by the colour, give the pixels of
    // untextured drawing from the pipeline state that RGBA pictures use, so the renderer
    // need not prepare a state of their own.
    GLuint whiteTexture();

  private:
    GLContext() = default;

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::thread::id owner_;
    GLuint whiteTexture_ = 0;
};

}  // namespace platform
