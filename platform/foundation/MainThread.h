// Which thread is the main thread: the process's first thread, the one that turns the main
// run loop and alone makes and changes views and windows.
#pragma once

namespace platform {

bool isMainThread();

}  // namespace platform
