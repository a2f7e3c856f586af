// Which thread is the main thread: the process's first thread, the one that turns the main
// run loop and alone makes and changes views and windows.
#pragma once

#include <functional>

namespace platform {

bool isMainThread();
// Runs the task now on the main thread, else posts it to the main run loop.
void runOnMainThread(std::function<void()> task);

}  // namespace platform
