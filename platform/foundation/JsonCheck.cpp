/*
 * Runs the JSON library's event-driven (SAX) parser over JSON text or CBOR, with a reader that
 * builds nothing and only tracks nesting depth. Returning false from any event stops the parse,
 * which is how both a depth overrun and a syntax fault end it early; the reader records which one
 * happened in its result. check() then covers a stop that the reader did not record.
 */
#include "platform/foundation/JsonCheck.h"

#include <string>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

using Json = nlohmann::json;

// Follows the reader's events only, stopping it past the depth limit or at a fault.
class CheckingReader {
  public:
    explicit CheckingReader(int maxDepth) : maxDepth_(maxDepth) {}

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return enter(); }
    bool key(Json::string_t&) { return true; }
    bool end_object() { return --depth_, true; }
    bool start_array(std::size_t) { return enter(); }
    bool end_array() { return --depth_, true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        result.outcome = JsonCheck::Outcome::malformed;
        // The reported position is stepped back by one, with zero kept at zero, to give
        // errorOffset.
        result.errorOffset = position > 0 ? position - 1 : 0;
        return false;
    }

    JsonCheck result;

  private:
    bool enter() {
        // With maxDepth 256, the 256th nested object or array is accepted and the 257th stops the
        // parse as tooDeep.
        if (++depth_ <= maxDepth_) return true;
        result.outcome = JsonCheck::Outcome::tooDeep;
        return false;
    }

    int maxDepth_;
    int depth_ = 0;
};

template <class Input>
JsonCheck check(const Input& input, Json::input_format_t format, int maxDepth) {
    CheckingReader reader(maxDepth);
    // The final true asks for a strict parse, which also fails when bytes follow the value. A
    // failure the reader did not record is still reported as malformed, with errorOffset left at
    // 0.
    if (!Json::sax_parse(input, &reader, format, true) && reader.result.ok()) {
        reader.result.outcome = JsonCheck::Outcome::malformed;
    }
    return reader.result;
}

}  // namespace

JsonCheck checkJsonText(std::string_view text, int maxDepth) {
    return check(text, Json::input_format_t::json, maxDepth);
}

JsonCheck checkCbor(const std::vector<uint8_t>& bytes, int maxDepth) {
    return check(bytes, Json::input_format_t::cbor, maxDepth);
}

}  // namespace platform
