/*
 * Routes GL object deletions to the thread that owns the live context: the owner deletes at once,
 * other threads append to a mutex-guarded queue, and the owner later swaps the queue out and
 * deletes its contents. Without a live context nothing is recorded. The context's destructor
 * clears the queue.
 */
#include "platform/gl/GLReleaseQueue.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/gl/GLContext.h"

namespace platform {
namespace {

std::mutex queueMutex;
std::vector<std::pair<GLObjectKind, GLuint>> queue;

// The framebuffer and renderbuffer deletions go through the OES table and are skipped if the table
// was never filled.
void deleteNow(GLObjectKind kind, GLuint name) {
    switch (kind) {
        case GLObjectKind::texture:
            glDeleteTextures(1, &name);
            break;
        case GLObjectKind::framebuffer:
            if (oes().deleteFramebuffers) oes().deleteFramebuffers(1, &name);
            break;
        case GLObjectKind::renderbuffer:
            if (oes().deleteRenderbuffers) oes().deleteRenderbuffers(1, &name);
            break;
    }
}

}  // namespace

void releaseGLObject(GLObjectKind kind, GLuint name) {
    if (name == 0) return;
    // With no context the name is dropped rather than queued, so it cannot be deleted later in an
    // unrelated context.
    if (GLContext::current() == nullptr) return;
    if (GLContext::onOwnerThread()) {
        deleteNow(kind, name);
        return;
    }
    std::lock_guard lock(queueMutex);
    queue.emplace_back(kind, name);
}

size_t drainGLReleases() {
    if (!GLContext::onOwnerThread()) return 0;
    std::vector<std::pair<GLObjectKind, GLuint>> taken;
    {
        std::lock_guard lock(queueMutex);
        // Swapping takes the whole queue under the lock, then deletes without holding it; releases
        // queued meanwhile land in the fresh queue for the next drain.
        taken.swap(queue);
    }
    for (const auto& [kind, name] : taken)
        deleteNow(kind, name);
    // Counts every name taken, including any whose OES deleter was missing.
    return taken.size();
}

size_t pendingGLReleases() {
    std::lock_guard lock(queueMutex);
    return queue.size();
}

void discardGLReleases() {
    std::lock_guard lock(queueMutex);
    queue.clear();
}

}  // namespace platform
