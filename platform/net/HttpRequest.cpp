/*
 * Holds case-insensitive header lookup and the two request builders; findHeader returns a pointer
 * into the given vector, valid while that vector is unchanged.
 */
#include "platform/net/HttpRequest.h"

#include <cctype>

namespace platform {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Casting to unsigned char keeps bytes above 127 out of tolower's undefined negative
        // range.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

const std::string* findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& header : headers) {
        if (equalsNoCase(header.name, name)) return &header.value;
    }
    return nullptr;
}

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::post(std::string url, Bytes body, std::string contentType) {
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = std::move(url);
    request.body = std::move(body);
    // An empty content type adds no header, so such a POST goes out without one.
    if (!contentType.empty()) request.headers.push_back({"Content-Type", std::move(contentType)});
    return request;
}

}  // namespace platform
