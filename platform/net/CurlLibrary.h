// libcurl, loaded when the first transfer needs it rather than at start-up
// (see platform/foundation/LazyLibrary.h). Every call into libcurl goes through curl().
#pragma once

#include <curl/curl.h>

#include "platform/foundation/LazyLibrary.h"

// clang-format off
#define STAGE_CURL_FUNCTIONS(X) \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_getinfo) \
    X(curl_easy_perform) X(curl_easy_cleanup) X(curl_easy_strerror) X(curl_slist_append) \
    X(curl_slist_free_all) X(curl_free) X(curl_url) X(curl_url_set) X(curl_url_get) \
    X(curl_url_cleanup) X(curl_multi_init) X(curl_multi_add_handle) X(curl_multi_remove_handle) \
    X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_wakeup) X(curl_multi_info_read) \
    X(curl_multi_cleanup)
// clang-format on

namespace platform {

struct CurlApi {
    STAGE_CURL_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// libcurl's functions, the library loaded and globally set up on the first call; safe from
// any thread. Throws std::runtime_error when libcurl cannot be loaded or set up.
const CurlApi& curl();

}  // namespace platform
