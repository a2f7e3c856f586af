/*
 * Loads libcurl on first use and decides once whether it can be used. A single static state holds
 * either the function table or the reason it is unusable. The lazy library loads and binds the
 * functions; the version is checked next, and only a new enough library is globally initialised.
 * usableCurl() and curlProblem() read that state, and curl() turns an unusable state into an
 * exception.
 */
#include "platform/net/CurlLibrary.h"

#include <stdexcept>

#include "platform/foundation/Console.h"

namespace platform {
namespace {

bool bindCurl(SharedLibrary& library, CurlApi& api) {
    // The macro expansion covers each name listed in STAGE_CURL_FUNCTIONS; the trailing true ends
    // the expression it builds.
    return STAGE_CURL_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

struct CurlState {
    const CurlApi* api = nullptr;
    std::string problem;
};

const CurlState& curlState() {
    static LazyLibrary<CurlApi> library("libcurl.so.4", bindCurl);
    // A function-local static is initialised once even when several threads call at the same time,
    // so loading, checking and curl_global_init each run once.
    static const CurlState state = [] {
        CurlState made;
        const CurlApi* loaded = library.load();
        // With 7.81.0, for example, version_num is 0x075100, which is below 0x075500, so the
        // library is refused before curl_global_init is called.
        const curl_version_info_data* version = loaded ? loaded->curl_version_info(CURLVERSION_NOW) : nullptr;
        if (loaded == nullptr) {
            made.problem = library.problem();
        } else if (version == nullptr || version->version_num < kOldestCurlVersion) {
            // Set up, it would fail every transfer as one that "could not be set up".
            made.problem =
                std::string("libcurl ") + (version && version->version ? version->version : "(no version)") +
                " is older than " + kOldestCurlVersionText + ", the oldest the HTTP client works with";
        } else if (loaded->curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            made.problem = "libcurl could not be initialised";
        } else {
            made.api = loaded;
        }
        // Logged inside the one-time initialiser, so the console hears about an unusable library
        // only once.
        if (made.api == nullptr) Console::log("http: " + made.problem + "; no request is sent");
        return made;
    }();
    return state;
}

}  // namespace

const CurlApi* usableCurl() {
    return curlState().api;
}

const std::string& curlProblem() {
    return curlState().problem;
}

const CurlApi& curl() {
    const CurlApi* api = usableCurl();
    // The message is the same text curlProblem() returns.
    if (api == nullptr) throw std::runtime_error(curlProblem());
    return *api;
}

}  // namespace platform
