// Shared libraries loaded the first time they are needed instead of at start-up. The window,
// HTTP and sound libraries each pull in dozens of others, which a run that never opens a
// window or a connection should not spend its start-up loading and relocating.
//
// A library's functions are listed once, as an X-macro, and found together into a table of
// function pointers of the types its header declares:
//
//     #define CURL_FUNCTIONS(X) X(curl_easy_init) X(curl_easy_cleanup)
//     struct CurlApi { CURL_FUNCTIONS(STAGE_LIBRARY_FUNCTION) };
//     bool bindCurl(platform::SharedLibrary& library, CurlApi& api) {
//         return CURL_FUNCTIONS(STAGE_FIND_FUNCTION) true;
//     }
//     platform::LazyLibrary<CurlApi> curlLibrary("libcurl.so.4", bindCurl);
#pragma once

#include <atomic>
#include <mutex>
#include <string>

// A member of a library's table: a pointer to the function of that name, typed as declared.
#define STAGE_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
// One look-up of a table's bind function, chained with && so that a missing function fails it.
#define STAGE_FIND_FUNCTION(name) library.find(api.name, #name)&&

namespace platform {

// One shared library opened by its soname; it stays loaded for the rest of the process.
class SharedLibrary {
  public:
    explicit SharedLibrary(const char* soname) : soname_(soname) {}

    // Opens the library; false when it cannot be (problem() says why).
    bool open();
    const char* soname() const { return soname_; }
    const std::string& problem() const { return problem_; }

    // Points `into` at the function `name`; false (and a problem) when the library lacks it.
    template <typename Function>
    bool find(Function& into, const char* name) {
        into = reinterpret_cast<Function>(symbol(name));
        return into != nullptr;
    }

  private:
    void* symbol(const char* name);

    const char* soname_;
    void* handle_ = nullptr;
    std::string problem_;
};

// Logs that a library cannot be loaded (LazyLibrary::loadOrReport).
void reportUnloadable(const char* what, const std::string& problem, const char* then);

// The table of a library's functions, filled by `bind` on the first load(); safe from any thread.
template <typename Api>
class LazyLibrary {
  public:
    using Bind = bool (*)(SharedLibrary&, Api&);
    LazyLibrary(const char* soname, Bind bind) : library_(soname), bind_(bind) {}

    // The table, loading the library if this is the first call; null when the library or one
    // of its functions is missing (problem() says which).
    const Api* load() {
        std::call_once(once_, [this] { loaded_ = library_.open() && bind_(library_, api_); });
        return loaded_ ? &api_ : nullptr;
    }
    // load(), the reason the library cannot be loaded logged once, as "<what>: <problem><then>".
    const Api* loadOrReport(const char* what, const char* then = "") {
        const Api* api = load();
        if (api == nullptr && !reported_.exchange(true)) reportUnloadable(what, problem(), then);
        return api;
    }
    // The table if an earlier load() succeeded, without loading anything.
    const Api* loaded() const { return loaded_ ? &api_ : nullptr; }
    const std::string& problem() const { return library_.problem(); }

  private:
    SharedLibrary library_;
    Bind bind_;
    Api api_;
    std::once_flag once_;
    std::atomic<bool> loaded_ = false;
    std::atomic<bool> reported_ = false;
};

}  // namespace platform
