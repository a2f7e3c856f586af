/*
 * Maps each HttpError to a fixed English name for logs; the strings are literals, so callers may
 * keep the pointer.
 */
#include "platform/net/HttpResponse.h"

namespace platform {

const char* httpErrorName(HttpError error) {
    switch (error) {
        case HttpError::None:
            return "no error";
        case HttpError::InvalidRequest:
            return "invalid request";
        case HttpError::RefusedScheme:
            return "refused scheme";
        case HttpError::ConnectFailed:
            return "connection failed";
        case HttpError::TimedOut:
            return "timed out";
        case HttpError::Tls:
            return "TLS error";
        case HttpError::TooLarge:
            return "reply too large";
        case HttpError::TooManyRedirects:
            return "too many redirects";
        case HttpError::Cancelled:
            return "cancelled";
        case HttpError::TransferFailed:
            return "transfer failed";
        case HttpError::Unavailable:
            return "no HTTP library";
    }
    // Reached only for a value outside the eleven listed enumerators, such as one cast from an
    // integer.
    return "unknown error";
}

}  // namespace platform
