// What the HTTP client hands back for one request: the server's reply (any status),
// or the reason no reply came.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Bytes.h"
#include "platform/net/HttpRequest.h"

namespace platform {

enum class HttpError {
    None,              // a reply arrived; see the status
    InvalidRequest,    // malformed address, or a header that would split the request
    RefusedScheme,     // not http or https, also when a redirect leads there
    ConnectFailed,     // host unknown, or nobody answered
    TimedOut,          // connect or total time-out
    Tls,               // certificate not trusted, wrong host name, handshake failed
    TooLarge,          // body (or headers) over the cap; the transfer was stopped
    TooManyRedirects,  // more redirects than the client follows
    Cancelled,         // the client shut down before the reply came
    TransferFailed,    // the connection broke, or the reply could not be read or decoded
    Unavailable,       // libcurl is missing or older than the client works with; nothing is sent
};

// A short English name for logs and messages ("timed out", "refused scheme" ...).
const char* httpErrorName(HttpError error);

struct HttpResponse {
    int status = 0;       // status of the last reply seen; 0 when none
    HttpHeaders headers;  // headers of the final reply, in arrival order
    Bytes body;           // empty whenever error is set
    HttpError error = HttpError::None;
    std::string message;  // detail for an error; names the host at most, never the address

    // A reply arrived, whatever its status.
    bool completed() const { return error == HttpError::None; }
    // A reply with a 2xx status arrived.
    bool succeeded() const { return completed() && status >= 200 && status < 300; }
    const std::string* header(std::string_view name) const { return findHeader(headers, name); }
};

}  // namespace platform
