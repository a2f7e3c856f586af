// BaseUtil's number parsing, text tests, URL coding and MD5.
#include <limits>
#include <optional>
#include <string>

#include "classes/engine/api/BaseUtil.h"
#include "classes/engine/api/ScriptBytes.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/ScriptError.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Md5.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/PercentEncoding.h"

namespace {

bool isSpace(char16_t c) {
    // Counts space and the control characters 9 to 13 (tab, line feed, vertical tab, form feed and
    // carriage return) as white space.
    return c == ' ' || (c >= 9 && c <= 13);
}
bool isDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Leading white space and an optional sign; gives the position after them.
size_t skipSpaceAndSign(std::u16string_view text, bool& negative) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    return i;
}

// The leading decimal number, saturated at [min, max].
int64_t parseDecimal(const ScriptString* text, int64_t min, int64_t max) {
    // A null text gives 0. Text with no leading digits also gives 0, after any white space and
    // sign.
    if (!text) return 0;
    std::u16string_view view = text->view();
    bool negative = false;
    size_t i = skipSpaceAndSign(view, negative);
    // The magnitude in unsigned 64 bits, held at the cap once past it.
    const uint64_t cap = negative ? static_cast<uint64_t>(max) + 1 : static_cast<uint64_t>(max);
    uint64_t magnitude = 0;
    for (; i < view.size() && isDigit(view[i]); ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(view[i] - '0');
        if (magnitude > cap) {
            magnitude = cap;
            // The rest of the digits cannot bring it back under the cap.
            while (i < view.size() && isDigit(view[i]))
                ++i;
            break;
        }
    }
    // A positive overflow stays at the cap, so "3000000000" read as int32 gives 2147483647.
    if (!negative) return static_cast<int64_t>(magnitude);
    return magnitude == cap ? min : -static_cast<int64_t>(magnitude);
}

// A missing text becomes a null script string rather than an empty one.
Ref<ScriptString> textOf(std::optional<std::u16string> text) {
    return text ? ScriptString::make(std::move(*text)) : nullptr;
}

}  // namespace

int32_t BaseUtil::intValue(ScriptString* text) {
    return static_cast<int32_t>(
        parseDecimal(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t BaseUtil::longValue(ScriptString* text) {
    return parseDecimal(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

int32_t BaseUtil::int16Value(ScriptString* text) {
    if (!text) return 0;
    std::u16string_view view = text->view();
    bool negative = false;
    size_t i = skipSpaceAndSign(view, negative);
    // "0x" is skipped only when a hex digit follows it, so "0x" alone reads the "0" and stops at
    // "x", giving 0.
    if (i + 2 < view.size() && view[i] == '0' && (view[i + 1] == 'x' || view[i + 1] == 'X') &&
        hexValue(view[i + 2]) >= 0)
        i += 2;
    // As the C library reads it: saturated in 64 bits, then cut to the 32 of an unsigned int.
    uint64_t value = 0;
    for (; i < view.size() && hexValue(view[i]) >= 0; ++i) {
        // Once another shift would lose bits, the value sticks at the 64-bit maximum, which the
        // cut below turns into -1.
        value = value > (std::numeric_limits<uint64_t>::max() >> 4)
                    ? std::numeric_limits<uint64_t>::max()
                    : (value << 4) | static_cast<uint64_t>(hexValue(view[i]));
    }
    if (negative) value = 0 - value;
    // Negation happens before the cut, so "-0x10" becomes 2^64-16, then 0xFFFFFFF0, then -16, and
    // "FFFFFFFF" reads as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

bool BaseUtil::isDigital(ScriptString* text) {
    // Empty text is not a number. Only ASCII digits count, so signs, spaces and full-width digits
    // fail.
    if (!text || text->length() == 0) return false;
    for (char16_t c : text->view())
        if (!isDigit(c)) return false;
    return true;
}

bool BaseUtil::isDigitalOrEn(ScriptString* text) {
    // Letters outside ASCII fail, so only 0-9, a-z and A-Z pass.
    if (!text || text->length() == 0) return false;
    for (char16_t c : text->view())
        if (!isDigit(c) && !isAsciiLetter(c)) return false;
    return true;
}

Ref<ScriptString> BaseUtil::replace(ScriptString* text, int32_t index, ScriptString* replacement) {
    // A null input is logged and the text comes back unchanged, which may itself be null.
    if (!text || !replacement) {
        platform::Console::log("error:Baseutil.replace");
        return text;
    }
    if (index < 0) return text;
    // A negative index was already let through unchanged above; only an index past the end throws,
    // to the script.
    if (index >= text->length())
        throw ScriptError("BaseUtil replace: index " + std::to_string(index) + " outside a text of " +
                          std::to_string(text->length()));
    std::u16string copy = text->text();
    // One UTF-16 unit at the index is replaced by the whole replacement, so "abc" with index 1 and
    // "XY" gives "aXYc".
    copy.replace(static_cast<size_t>(index), 1, replacement->view());
    return ScriptString::make(std::move(copy));
}

Ref<ScriptString> BaseUtil::toString(NSBaseArray* bytes) {
    if (!bytes) return nullptr;
    // The bytes are copied out of the script array before conversion; when OrvelAPI::toString
    // gives no text, the result is null.
    const platform::Bytes data = bytesOf(*bytes);
    return textOf(
        OrvelAPI::toString(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
}

Ref<ScriptString> BaseUtil::urlDecode(ScriptString* text) {
    if (!text) return nullptr;
    // A bad escape, or escapes that do not make UTF-8, give no text.
    const std::optional<std::string> decoded = platform::percentDecode(text->utf8());
    if (!decoded) return nullptr;
    return textOf(platform::utf16FromUtf8(*decoded));
}

Ref<ScriptString> BaseUtil::urlEncode(ScriptString* text) {
    if (!text) return nullptr;
    return ScriptString::fromUtf8(platform::percentEncode(text->utf8()));
}

Ref<ScriptString> BaseUtil::md5(ScriptString* text) {
    if (!text) return nullptr;
    // The text as a C string: a NUL character ends it.
    std::u16string_view view = text->view();
    // find gives npos when there is no NUL, and min then keeps the whole text.
    view = view.substr(0, std::min(view.size(), view.find(u'\0')));
    const std::optional<platform::Md5Digest> digest = platform::md5Of(platform::utf8FromUtf16(view));
    if (!digest) return nullptr;
    // The digest is written as upper-case hex digits.
    return ScriptString::fromUtf8(platform::hexOf(*digest, platform::HexDigits::upperCase));
}

int32_t BaseUtil::isContainsStr(ScriptString* text, NSBaseArray* array) {
    if (!text || !array) return -1;
    // The first matching index wins, null elements are skipped, and -1 means no match or a null
    // input.
    for (int32_t i = 0; i < array->getLength(); ++i) {
        ScriptString* element = array->getStringValue(i);
        if (element && element->equals(*text)) return i;
    }
    return -1;
}
