// Deletion of GL objects on the thread that owns the context.
//
// Pictures and drawing targets can lose their last owner on another thread (the
// resource loader drops a resource the main thread no longer shows). GL calls there
// have no context, so deletions from other threads are queued here and carried out
// by drainGLReleases() on the owning thread, once per frame.
#pragma once

#include <GLES/gl.h>

#include <cstddef>

namespace platform {

enum class GLObjectKind { texture, framebuffer, renderbuffer };

// Deletes the object now on the owning thread, queues it otherwise. Name 0 is ignored.
// Without a live context the name is dropped: the context took its objects with it.
void releaseGLObject(GLObjectKind kind, GLuint name);

// Deletes every queued object; call on the owning thread. Returns how many were deleted.
size_t drainGLReleases();

// Objects waiting for the owning thread.
size_t pendingGLReleases();

// Forgets the queue (the context is going away and takes its objects with it).
void discardGLReleases();

}  // namespace platform
