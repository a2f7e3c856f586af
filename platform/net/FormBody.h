// Builds an application/x-www-form-urlencoded body (or a query string) from name and
// value pairs, each percent-encoded, joined by "&" in the order added.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Bytes.h"

namespace platform {

class FormBody {
  public:
    static constexpr std::string_view contentType = "application/x-www-form-urlencoded";

    FormBody& add(std::string_view name, std::string_view value);

    const std::string& text() const { return text_; }
    Bytes bytes() const { return Bytes(text_.begin(), text_.end()); }
    bool empty() const { return text_.empty(); }

  private:
    std::string text_;
};

}  // namespace platform
