// One HTTP request as the HTTP client takes it: method, address, headers, body,
// and the limits that apply to this request alone (zero means the client's default).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bytes.h"

namespace platform {

enum class HttpMethod { Get, Post };

struct HttpHeader {
    std::string name;
    std::string value;
};

using HttpHeaders = std::vector<HttpHeader>;

// The value of the first header of that name (names compare without regard to case), or null.
const std::string* findHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;  // http or https only; never logged, it may carry receipts or session ids
    // Sent as given. A POST without a Content-Type header is sent without one.
    HttpHeaders headers;
    Bytes body;                                   // sent with POST only; never logged
    std::chrono::milliseconds timeout{0};         // the whole exchange, redirects included
    std::chrono::milliseconds connectTimeout{0};  // reaching the server
    size_t maxBodySize = 0;                       // response body bytes, after decoding
    bool acceptCompressed = false;                // offer gzip and deflate, and decode what comes
    bool omitDefaultAccept = false;               // send no "Accept" header unless one is given
    // Sent at most once: a connection that closes before any answer fails the request.
    // Otherwise libcurl sends it again on a new connection when a reused one turns out dead,
    // which a server must not see for requests that change something (an order, a password).
    bool sendOnce = false;
    // When set, the response body goes here piece by piece (on the thread that runs the
    // transfer, under the same cap) and the response's body stays empty; false stops the
    // transfer as failed. Large downloads go to a file this way.
    std::function<bool(const uint8_t* data, size_t size)> bodySink;

    static HttpRequest get(std::string url);
    static HttpRequest post(std::string url, Bytes body, std::string contentType = {});
};

}  // namespace platform
