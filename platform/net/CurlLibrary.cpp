#include "platform/net/CurlLibrary.h"

#include <stdexcept>

namespace platform {
namespace {

bool bindCurl(SharedLibrary& library, CurlApi& api) {
    return STAGE_CURL_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

}  // namespace

const CurlApi& curl() {
    static LazyLibrary<CurlApi> library("libcurl.so.4", bindCurl);
    static const CurlApi* const api = [] {
        const CurlApi* loaded = library.load();
        if (loaded == nullptr) throw std::runtime_error("libcurl: " + library.problem());
        if (loaded->curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised");
        return loaded;
    }();
    return *api;
}

}  // namespace platform
