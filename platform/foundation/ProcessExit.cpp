/*
 * Flushes the C++ streams and every C stdio stream, then ends with _exit, which runs no atexit
 * handlers or static destructors.
 */
#include "platform/foundation/ProcessExit.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace platform {

void exitProcess(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace platform
