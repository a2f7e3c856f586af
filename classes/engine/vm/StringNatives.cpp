/*
 * Implements the String and builder natives over ScriptString. Most are plain functions that
 * native::bind or native::method wrap; four are handlers that work on PageRunner's operand stack
 * directly, because their descriptors vary or their argument stays in place as the result. Range
 * errors from OrvelAPI's cuts become ScriptError through cutting, and a null text argument raises
 * through requireText. A null receiver returns 0, false or null without raising. bindings lists
 * every code in one static table.
 */
#include "classes/engine/vm/StringNatives.h"

#include <unicode/ustring.h>

#include <stdexcept>
#include <string>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/NativeAdapter.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Utf16.h"

namespace StringNatives {
namespace {

ScriptString* stringOf(const Ref<ScriptObject>& object) {
    return asString(object.get());
}

// A cut outside the string is a script error, as the platform's exception was.
template <class F>
auto cutting(F&& f) {
    try {
        // The lambda's return type becomes cutting's. Only std::out_of_range is converted; other
        // exceptions pass through unchanged.
        return f();
    } catch (const std::out_of_range& e) {
        throw ScriptError(e.what());
    }
}

// A null argument where text is needed: the platform raised here too.
const std::u16string& requireText(ScriptString* s, const char* method) {
    if (!s) throw ScriptError(std::string("nil argument to ") + method);
    return s->text();
}

bool isTrimmed(char16_t c) {
    // Tab through carriage return, space, and the Unicode space and line separators. Other control
    // units below 0x20, such as 0x00 or 0x1F, are not trimmed.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::u16string caseMapped(const std::u16string& text, bool upper) {
    // Starts with 8 units of slack because case mapping can lengthen text; upper-casing ß gives
    // SS.
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = upper ? u_strToUpper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                              static_cast<int32_t>(text.size()), "", &status)
                               : u_strToLower(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                              static_cast<int32_t>(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU reports the length it needs. The buffer is resized to that length
            // and the second attempt maps again into it.
            out.assign(static_cast<size_t>(length), u'\0');
            continue;
        }
        // Any other ICU failure returns the text unchanged rather than raising.
        if (U_FAILURE(status)) return text;
        out.resize(static_cast<size_t>(length));
        return out;
    }
    // Reached only if the second attempt also overflows.
    return text;
}

}  // namespace

std::u16string decimal(int64_t value) {
    // Goes through std::to_string, so -42 gives "-42" with no grouping; int arguments widen to
    // int64_t first.
    return platform::u16(std::to_string(value));
}

namespace {

// valueOf([CII): the source, taken as a string, from offset for count characters.
Ref<ScriptString> valueOfChars(ScriptObject* source, int32_t offset, int32_t count) {
    ScriptString* s = asString(source);
    // Anything asString does not take as a string gives null.
    if (!s) return nullptr;
    return ScriptString::make(cutting([&] { return OrvelAPI::SubString(s->text(), offset, count); }));
}

Ref<ScriptString> valueOfInt(int32_t value) {
    return ScriptString::make(decimal(value));
}

// As scripts know it: "1" or "0", not the words.
Ref<ScriptString> valueOfBoolean(bool value) {
    return ScriptString::make(value ? u"1" : u"0");
}

Ref<ScriptString> valueOfLong(int64_t value) {
    return ScriptString::make(decimal(value));
}

// valueOf of any object: the argument stays as the result; a builder is replaced by its
// snapshot so that the value does not change with later appends.
void valueOfObject(int32_t, std::string_view) {
    OperandStack& st = PageRunner::stack();
    // A top() of 0 or less is taken as an empty stack, and nothing is touched. The argument is the
    // slot at index top().
    if (st.top() <= 0) return;
    ScriptString* s = asString(st.at(st.top()).asRef());
    // A plain string or any other object stays on the stack as the result.
    if (s && s->isBuilder()) {
        Ref<ScriptString> snapshot = s->snapshot();
        st.pop();
        st.push(snapshot.get());
    }
}

Ref<ScriptString> concat(ScriptString* r, ScriptString* s) {
    if (!r) return nullptr;
    // Copies the receiver's text, so neither operand's buffer changes.
    std::u16string text = r->text();
    text += requireText(s, "concat");
    return ScriptString::make(std::move(text));
}

int32_t indexOf(ScriptString* r, ScriptString* s) {
    // A null receiver gives 0, not -1.
    if (!r) return 0;
    return OrvelAPI::indexOf(r->text(), requireText(s, "indexOf"));
}

int32_t indexOfFrom(ScriptString* r, ScriptString* s, int32_t from) {
    if (!r) return 0;
    return OrvelAPI::indexOf(r->text(), requireText(s, "indexOf"), from);
}

Ref<ScriptString> substringFrom(ScriptString* r, int32_t begin) {
    if (!r) return nullptr;
    return ScriptString::make(cutting([&] { return OrvelAPI::SubString(r->text(), begin); }));
}

Ref<ScriptString> substring(ScriptString* r, int32_t begin, int32_t end) {
    if (!r) return nullptr;
    // Computed in 64 bits: begin -2^31 with end 2^31-1 gives 2^32-1, which would wrap in int32.
    // Such a length raises here. Lengths in range, negative ones too, go on to SubString, whose
    // out_of_range cutting turns into a ScriptError.
    int64_t length = int64_t{end} - begin;
    if (length < INT32_MIN || length > INT32_MAX) throw ScriptError("substring: range out of bounds");
    return ScriptString::make(
        cutting([&] { return OrvelAPI::SubString(r->text(), begin, static_cast<int32_t>(length)); }));
}

int32_t length(ScriptString* r) {
    return r ? r->length() : 0;
}

// UTF-8, whatever the charset says.
Ref<NSBaseArray> getBytes(ScriptString* r, ScriptObject* /*charset*/) {
    if (!r) return nullptr;
    std::string utf8 = r->utf8();
    // The bytes are the UTF-8 encoding, so "é" gives two bytes.
    return NSBaseArray::initWithData(NSBaseArray::Byte, platform::makeBytes({utf8.begin(), utf8.end()}));
}

// equals and endsWith bind with any descriptor: one argument under the receiver's.
void equalsAny(int32_t, std::string_view) {
    OperandStack& st = PageRunner::stack();
    // The argument is popped first, then the receiver, as they sit on the stack. The Refs keep
    // both alive until the result is pushed.
    Ref<ScriptObject> other = st.popObj();
    Ref<ScriptObject> r = st.popObj();
    // Two nulls, a null and a string, or any non-string object compare unequal. Builders compare
    // with strings by text.
    bool equal = stringOf(r) && stringOf(other) && stringOf(r)->equals(*stringOf(other));
    st.pushInt(equal ? 1 : 0);
}

void endsWithAny(int32_t, std::string_view) {
    OperandStack& st = PageRunner::stack();
    Ref<ScriptObject> suffix = st.popObj();
    Ref<ScriptObject> r = st.popObj();
    // A null or non-string receiver gives false before the suffix is checked, so a null suffix
    // raises only for a string receiver.
    if (!stringOf(r)) return st.pushInt(0);
    bool match = OrvelAPI::isEndWith(stringOf(r)->text(), requireText(stringOf(suffix), "endsWith"));
    st.pushInt(match ? 1 : 0);
}

bool startsWithAt(ScriptString* r, ScriptString* prefix, int32_t offset) {
    if (!r) return false;
    const std::u16string& text = r->text();
    const std::u16string& part = requireText(prefix, "startsWith");
    // An offset below 0 or past the end gives false. An offset equal to the length tests the empty
    // remainder.
    return offset >= 0 && static_cast<size_t>(offset) <= text.size() &&
           OrvelAPI::isStartWith(std::u16string_view(text).substr(static_cast<size_t>(offset)), part);
}

bool startsWith(ScriptString* r, ScriptString* prefix) {
    return startsWithAt(r, prefix, 0);
}

Ref<ScriptString> trim(ScriptString* r) {
    if (!r) return nullptr;
    std::u16string_view text = r->view();
    size_t begin = 0, end = text.size();
    // Both ends are cut from a view, so one copy is made, for the result. An all-blank string
    // gives an empty string.
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return ScriptString::make(std::u16string(text.substr(begin, end - begin)));
}

Ref<ScriptString> toLowerCase(ScriptString* r) {
    if (!r) return nullptr;
    return ScriptString::make(caseMapped(r->text(), false));
}

Ref<ScriptString> toUpperCase(ScriptString* r) {
    if (!r) return nullptr;
    return ScriptString::make(caseMapped(r->text(), true));
}

// <init> with any descriptor: the optional initial text, then both copies of the new
// builder; a new builder is pushed.
void construct(int32_t, std::string_view desc) {
    std::u16string initial;
    // The descriptor's parameters decide how many slots are popped, since the binding takes any
    // <init> signature.
    std::vector<uint8_t> params = descriptor::getParamTypes(desc);
    if (params.size() == 1 && params[0] == descriptor::RefParam) {
        Ref<ScriptObject> text = PageRunner::popObj();
        // A null or non-string argument leaves the new builder empty.
        if (ScriptString* s = stringOf(text)) initial = s->text();
    } else if (params.size() == 1 && params[0] == descriptor::IntParam) {
        // The capacity is dropped; it does not reserve buffer space.
        PageRunner::popInt();  // a capacity
    } else {
        // Any other parameter list is popped one slot per parameter, and the values are unused.
        for (size_t i = params.size(); i > 0; --i)
            PageRunner::pop();
    }
    // Under the arguments, the top copy is popped as an object and the one beneath it as a plain
    // slot; one new builder then takes both places.
    PageRunner::popObj();
    PageRunner::pop();
    PageRunner::push(ScriptString::makeBuilder(std::move(initial)).get());
}

// The builder, with more appended (nothing, and the platform's message, for a null text).
Ref<ScriptObject> appendTo(ScriptObject* r, const std::u16string* more) {
    ScriptString* builder = asString(r);
    // A plain string may not be appended to here, even one the engine owns alone. A non-string
    // receiver passes through untouched.
    if (builder && !builder->isBuilder()) throw ScriptError("append to an immutable string");
    if (!more) {
        // A null text only logs, and the receiver still comes back unchanged.
        platform::Console::log(
            "error: -[__NSCFString appendString:]: nil argument<METHOD_STRINGBUILDER_append_0>");
    } else if (builder) {
        builder->append(*more);
    }
    // The receiver is returned, so chained appends keep working on the same builder.
    return r;
}

Ref<ScriptObject> appendText(ScriptObject* r, ScriptString* text) {
    return appendTo(r, text ? &text->text() : nullptr);
}

Ref<ScriptObject> appendInt(ScriptObject* r, int32_t value) {
    const std::u16string more = decimal(value);
    return appendTo(r, &more);
}

Ref<ScriptObject> appendLong(ScriptObject* r, int64_t value) {
    const std::u16string more = decimal(value);
    return appendTo(r, &more);
}

Ref<ScriptObject> toString(ScriptObject* r) {
    ScriptString* s = asString(r);
    // A plain string or any other object is returned as it is.
    if (s && s->isBuilder()) return s->snapshot();
    return r;
}

}  // namespace

std::span<const NativeBinding> bindings() {
    // Built once, on the first call. The span points into this static array, so it stays valid for
    // the rest of the process.
    static const NativeBinding rows[] = {
        native::bind(1, &valueOfChars),
        native::bind(2, &valueOfInt),
        native::bind(3, &valueOfBoolean),
        native::bind(4, &valueOfLong),
        native::handler(5, &valueOfObject),
        native::method(21, &concat),
        native::method(22, &indexOf),
        native::method(23, &indexOfFrom),
        native::method(24, &substringFrom),
        native::method(25, &substring),
        native::method(26, &length),
        native::method(27, &getBytes),
        native::handler(28, &equalsAny),
        native::handler(29, &endsWithAny),
        native::method(30, &startsWith),
        native::method(31, &startsWithAt),
        native::method(32, &trim),
        native::method(33, &toLowerCase),
        native::method(34, &toUpperCase),
        native::handler(51, &construct),
        native::method(52, &appendText),
        native::method(53, &toString),
        native::method(54, &appendInt),
        native::method(55, &appendLong),
    };
    return rows;
}

}  // namespace StringNatives
