/*
 * Creates the process's only OpenGL ES 1.1 context on a surfaceless EGL display and records it in
 * two globals guarded by one mutex: the live context and the thread that last made it current.
 * create() runs in a fixed order: open and initialise the display, pick a config, make the
 * context, register it as live, make it current, then load the OES framebuffer table through
 * eglGetProcAddress. onOwnerThread() reads that registration, and GLReleaseQueue uses it to decide
 * whether a deletion runs now or waits. The destructor clears the registration before it drops
 * queued releases and destroys the context.
 */
#include "platform/gl/GLContext.h"

#include <EGL/eglext.h>

#include <atomic>
#include <mutex>

#include "platform/foundation/Console.h"
#include "platform/gl/GLReleaseQueue.h"

namespace platform {
namespace {

// A function-local static, so the table exists before its first use. loadOes() fills it and oes()
// hands it out read-only.
OesFramebufferApi& oesTable() {
    static OesFramebufferApi table;
    return table;
}

// Guards liveContext, liveOwner and every context's owner_; all three are read and written only
// while it is held.
std::mutex& contextMutex() {
    static std::mutex mutex;
    return mutex;
}

// Set only by create() once the context exists, and cleared only by that context's destructor.
GLContext* liveContext = nullptr;
std::thread::id liveOwner;

template <typename Fn>
void load(Fn& slot, const char* name) {
    // The slot takes whatever eglGetProcAddress returns; complete() treats any null slot as
    // missing.
    slot = reinterpret_cast<Fn>(eglGetProcAddress(name));
}

// Runs only after the context is current (create() calls it after makeCurrent()), and returns
// whether all eleven entry points were found.
bool loadOes() {
    OesFramebufferApi& t = oesTable();
    load(t.genFramebuffers, "glGenFramebuffersOES");
    load(t.deleteFramebuffers, "glDeleteFramebuffersOES");
    load(t.bindFramebuffer, "glBindFramebufferOES");
    load(t.checkFramebufferStatus, "glCheckFramebufferStatusOES");
    load(t.framebufferTexture2D, "glFramebufferTexture2DOES");
    load(t.framebufferRenderbuffer, "glFramebufferRenderbufferOES");
    load(t.genRenderbuffers, "glGenRenderbuffersOES");
    load(t.deleteRenderbuffers, "glDeleteRenderbuffersOES");
    load(t.bindRenderbuffer, "glBindRenderbufferOES");
    load(t.renderbufferStorage, "glRenderbufferStorageOES");
    load(t.getRenderbufferParameteriv, "glGetRenderbufferParameterivOES");
    return t.complete();
}

// Gives EGL_NO_DISPLAY when the platform-display extension entry point is absent; the surfaceless
// platform needs no window system.
EGLDisplay openSurfacelessDisplay() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

}  // namespace

// True only when none of the eleven pointers is null.
bool OesFramebufferApi::complete() const {
    return genFramebuffers && deleteFramebuffers && bindFramebuffer && checkFramebufferStatus &&
           framebufferTexture2D && framebufferRenderbuffer && genRenderbuffers && deleteRenderbuffers &&
           bindRenderbuffer && renderbufferStorage && getRenderbufferParameteriv;
}

const OesFramebufferApi& oes() {
    return oesTable();
}

std::unique_ptr<GLContext> GLContext::create() {
    // EGL hands out one display per process: a second context would share (and on
    // failure terminate) the first one's display.
    if (current() != nullptr) {
        // This early check only saves opening the display; the check under the lock further down
        // is the one that decides, because another thread may create a context in between.
        Console::log("GL: a context already exists in this process");
        return nullptr;
    }
    std::unique_ptr<GLContext> gl(new GLContext());
    gl->display_ = openSurfacelessDisplay();
    EGLint major = 0, minor = 0;
    if (gl->display_ == EGL_NO_DISPLAY || !eglInitialize(gl->display_, &major, &minor)) {
        Console::logf("GL: no surfaceless EGL display (error 0x%x)", eglGetError());
        // Reset so that the destructor of the discarded object makes no EGL calls on a display
        // that did not initialise.
        gl->display_ = EGL_NO_DISPLAY;
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        Console::logf("GL: OpenGL ES not available (error 0x%x)", eglGetError());
        return nullptr;
    }
    // A surface type of 0 asks for no surface bits, since this context never draws to an EGL
    // surface.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(gl->display_, configAttributes, &config, 1, &configCount) || configCount < 1) {
        Console::log("GL: no EGL configuration for OpenGL ES 1.1");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    gl->context_ = eglCreateContext(gl->display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (gl->context_ == EGL_NO_CONTEXT) {
        Console::logf("GL: could not make an OpenGL ES 1.1 context (error 0x%x)", eglGetError());
        return nullptr;
    }
    {
        // From here on a failure still returns null, and the destructor of the discarded object
        // removes this registration again.
        std::lock_guard lock(contextMutex());
        if (liveContext != nullptr) {
            Console::log("GL: a context already exists in this process");
            return nullptr;
        }
        liveContext = gl.get();
    }
    // Only after this can the OES table be loaded, and only after that can the caller use
    // framebuffers.
    if (!gl->makeCurrent()) return nullptr;
    if (!loadOes()) {
        Console::log("GL: GL_OES_framebuffer_object is not available");
        return nullptr;
    }
    return gl;
}

GLContext::~GLContext() {
    {
        std::lock_guard lock(contextMutex());
        // Only the registered context clears the globals, so destroying an object that never
        // became live leaves them alone.
        if (liveContext == this) {
            liveContext = nullptr;
            liveOwner = std::thread::id();
        }
    }
    // Queued names belong to this context and go with it, so they are dropped rather than deleted
    // later in some other context.
    discardGLReleases();
    if (display_ != EGL_NO_DISPLAY) {
        // Releases the context from the calling thread first, so the destroy that follows is not
        // left waiting on a current context.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        // The display is left initialised: it is one per process and a later context
        // would initialise it again; terminating it unloads the driver for nothing.
    }
}

GLuint GLContext::whiteTexture() {
    // Made once per context; later calls return the cached name without touching GL state.
    if (whiteTexture_ != 0) return whiteTexture_;
    static const GLubyte white[4] = {255, 255, 255, 255};
    GLint previous = 0;
    // The caller's texture binding is saved here and restored at the end, so making the texture
    // mid-frame does not change what is bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    // The filters and wraps of the pictures' textures (Texture2D), whose pipeline state this
    // one shares.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return whiteTexture_;
}

bool GLContext::makeCurrent() {
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        Console::logf("GL: could not make the context current (error 0x%x)", eglGetError());
        return false;
    }
    std::lock_guard lock(contextMutex());
    // owner_ is always updated, but liveOwner only when this is the registered context, which is
    // what onOwnerThread() checks.
    owner_ = std::this_thread::get_id();
    if (liveContext == this) liveOwner = owner_;
    return true;
}

GLContext* GLContext::current() {
    std::lock_guard lock(contextMutex());
    // The pointer is read under the lock but returned after it is released, so it is only a
    // snapshot.
    return liveContext;
}

bool GLContext::onOwnerThread() {
    std::lock_guard lock(contextMutex());
    // False whenever no context is live, whichever thread asks.
    return liveContext != nullptr && liveOwner == std::this_thread::get_id();
}

}  // namespace platform
