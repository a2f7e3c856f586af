// Ending the process from inside a running frame (the script's "exit"). Buffered output is
// flushed, then the process ends at once, without running static destructors: other
// threads (the resource loader, the network thread) may still be using what those would
// destroy.
#pragma once

namespace platform {

[[noreturn]] void exitProcess(int status);

}  // namespace platform
