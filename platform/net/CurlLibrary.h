// libcurl, loaded when the first transfer needs it rather than at start-up
// (see platform/foundation/LazyLibrary.h). Every call into libcurl goes through curl().
#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/foundation/LazyLibrary.h"

// clang-format off
#define STAGE_CURL_FUNCTIONS(X) \
    X(curl_global_init) X(curl_version_info) X(curl_easy_init) X(curl_easy_setopt) \
    X(curl_easy_getinfo) X(curl_easy_perform) X(curl_easy_cleanup) X(curl_easy_strerror) \
    X(curl_slist_append) X(curl_slist_free_all) X(curl_free) X(curl_url) X(curl_url_set) \
    X(curl_url_get) X(curl_url_cleanup) X(curl_multi_init) X(curl_multi_add_handle) \
    X(curl_multi_remove_handle) X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_wakeup) \
    X(curl_multi_info_read) X(curl_multi_cleanup)
// clang-format on

namespace platform {

// The oldest libcurl the client works with: every transfer names its protocols with
// CURLOPT_PROTOCOLS_STR (7.85.0), and a request sent once needs CURLOPT_PREREQFUNCTION (7.80.0).
constexpr unsigned kOldestCurlVersion = 0x075500;
constexpr const char* kOldestCurlVersionText = "7.85.0";

struct CurlApi {
    STAGE_CURL_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// libcurl's functions, the library loaded, its version checked and globally set up on the
// first call; null when it cannot be used (missing, older than kOldestCurlVersion, or not set
// up), which the first call says on the console, once. Safe from any thread.
const CurlApi* usableCurl();
// Why usableCurl() is null; empty when it is not.
const std::string& curlProblem();
// usableCurl(), for code that runs only once it was found usable; throws std::runtime_error
// with curlProblem() otherwise.
const CurlApi& curl();

}  // namespace platform
