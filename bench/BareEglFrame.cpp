// The floor for stage's start-up: a program that does only what any headless GL program must:
// makes a surfaceless EGL display and an OpenGL ES 1.1 context, an offscreen screen of the
// demo's size (colour and depth renderbuffers), draws one frame, waits for it and exits.
// bench/startup.sh times it beside `stage --frames 1`. It links EGL and GLES only.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdio>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 480;

template <typename Fn>
Fn proc(const char* name) {
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

}  // namespace

int main() {
    auto getPlatformDisplay = proc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    EGLDisplay display = getPlatformDisplay
                             ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API)) {
        std::fputs("bare_egl_frame: no surfaceless EGL display\n", stderr);
        return 1;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = EGL_NO_CONTEXT;
    if (eglChooseConfig(display, configAttributes, &config, 1, &count) && count > 0)
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        std::fputs("bare_egl_frame: no OpenGL ES 1.1 context\n", stderr);
        return 1;
    }
    auto genFramebuffers = proc<PFNGLGENFRAMEBUFFERSOESPROC>("glGenFramebuffersOES");
    auto bindFramebuffer = proc<PFNGLBINDFRAMEBUFFEROESPROC>("glBindFramebufferOES");
    auto genRenderbuffers = proc<PFNGLGENRENDERBUFFERSOESPROC>("glGenRenderbuffersOES");
    auto bindRenderbuffer = proc<PFNGLBINDRENDERBUFFEROESPROC>("glBindRenderbufferOES");
    auto renderbufferStorage = proc<PFNGLRENDERBUFFERSTORAGEOESPROC>("glRenderbufferStorageOES");
    auto framebufferRenderbuffer = proc<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>("glFramebufferRenderbufferOES");
    GLuint framebuffer = 0, renderbuffers[2] = {0, 0};
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    genRenderbuffers(2, renderbuffers);
    bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffers[0]);
    renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, kWidth, kHeight);
    framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffers[0]);
    bindRenderbuffer(GL_RENDERBUFFER_OES, renderbuffers[1]);
    renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, kWidth, kHeight);
    framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, renderbuffers[1]);

    // One frame: a clear and a filled rectangle, as a game's first frame would draw.
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glOrthof(0, kWidth, 0, kHeight, 0, 100);
    glClearColor(0.1f, 0.1f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLfloat quad[] = {20, 20, 300, 20, 20, 200, 300, 200};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glColor4f(1, 0.8f, 0.2f, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    GLubyte pixel[4] = {0, 0, 0, 0};
    glReadPixels(100, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);

    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return pixel[0] == 255 ? 0 : 1;
}
