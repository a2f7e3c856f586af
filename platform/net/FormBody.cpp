/*
 * Appends each pair percent-encoded as name=value, with an ampersand before every pair but the
 * first.
 */
#include "platform/net/FormBody.h"

#include "platform/net/PercentEncoding.h"

namespace platform {

FormBody& FormBody::add(std::string_view name, std::string_view value) {
    if (!text_.empty()) text_.push_back('&');
    text_ += percentEncode(name);
    text_.push_back('=');
    text_ += percentEncode(value);
    return *this;
}

}  // namespace platform
