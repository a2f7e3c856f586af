/*
 * Loads the engine's shared libraries at run time and looks up every function that
 * STAGE_WPE_FUNCTIONS names into one WpeLibrary table. This runs once per process: after a
 * failure, with its console line, every later load gives null. wpe() dereferences the table, so it
 * may be used only after load returned non-null.
 */
#include "platform/web/WpeLibrary.h"

#include <dlfcn.h>

#include "platform/foundation/Console.h"

namespace platform::web {

namespace {

// Loaded with their symbols global, so that every function is found wherever it lives.
constexpr const char* kLibraries[] = {
    "libglib-2.0.so.0",  "libgobject-2.0.so.0",       "libgio-2.0.so.0",       "libwayland-server.so.0",
    "libwpe-1.0.so.1",   "libWPEBackend-fdo-1.0.so.1", "libWPEWebKit-1.1.so.0",
};

WpeLibrary* loaded = nullptr;

}  // namespace

const WpeLibrary* WpeLibrary::load() {
    static const bool ok = [] {
        for (const char* name : kLibraries) {
            // RTLD_NOW binds every symbol now; the first library that fails stops the loop,
            // leaving those before it loaded.
            if (dlopen(name, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
                Console::logf("web: the engine's library %s cannot be loaded: %s", name, dlerror());
                return false;
            }
        }
        auto* library = new WpeLibrary;
// RTLD_DEFAULT searches all the globally loaded libraries; the first missing function frees the
// table and fails the load.
#define STAGE_WPE_LOOKUP(name)                                                                   \
    library->name = reinterpret_cast<decltype(&::name)>(dlsym(RTLD_DEFAULT, #name));             \
    if (library->name == nullptr) {                                                              \
        Console::logf("web: the engine's libraries lack %s", #name);                              \
        delete library;                                                                          \
        return false;                                                                            \
    }
        STAGE_WPE_FUNCTIONS(STAGE_WPE_LOOKUP)
#undef STAGE_WPE_LOOKUP
        loaded = library;
        return true;
    }();
    return ok ? loaded : nullptr;
}

const WpeLibrary& wpe() {
    // Null before a successful load.
    return *loaded;
}

}  // namespace platform::web
