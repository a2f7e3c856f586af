/*
 * Opens a library with dlopen, resolving all its symbols at once and keeping them out of the
 * global namespace. problem_ records why a load or look-up failed, and reportUnloadable writes
 * that reason as one diagnostic line.
 */
#include "platform/foundation/LazyLibrary.h"

#include <dlfcn.h>

#include "platform/foundation/Console.h"

namespace platform {

bool SharedLibrary::open() {
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        problem_ =
            std::string(soname_) + " cannot be loaded (" + (reason != nullptr ? reason : "unknown") + ")";
    }
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name) {
    void* found = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    if (found == nullptr) problem_ = std::string(soname_) + " has no " + name;
    return found;
}

void reportUnloadable(const char* what, const std::string& problem, const char* then) {
    Console::logf("%s: %s%s", what, problem.c_str(), then);
}

}  // namespace platform
