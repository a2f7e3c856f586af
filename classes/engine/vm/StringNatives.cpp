#include "classes/engine/vm/StringNatives.h"

#include <unicode/ustring.h>

#include <stdexcept>
#include <string>

#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "classes/engine/vm/PageRunner.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Utf16.h"

namespace StringNatives {
namespace {

ScriptString* stringOf(const Ref<ScriptObject>& object) {
    return asString(object.get());
}

void pushText(std::u16string text) {
    PageRunner::push(ScriptString::make(std::move(text)).get());
}

// A cut outside the string is a script error, as the platform's exception was.
template <class F>
auto cutting(F&& f) {
    try {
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
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::u16string caseMapped(const std::u16string& text, bool upper) {
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = upper ? u_strToUpper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                              static_cast<int32_t>(text.size()), "", &status)
                               : u_strToLower(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                              static_cast<int32_t>(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status)) return text;
        out.resize(static_cast<size_t>(length));
        return out;
    }
    return text;
}

}  // namespace

std::u16string decimal(int64_t value) {
    return platform::u16(std::to_string(value));
}

void invokeStatic(int32_t code) {
    switch (code) {
        case 1: {  // valueOf([CII): count, offset, source
            int32_t count = PageRunner::popInt();
            int32_t offset = PageRunner::popInt();
            Ref<ScriptObject> source = PageRunner::popObj();
            ScriptString* s = stringOf(source);
            if (!s) {
                PageRunner::push(nullptr);
                return;
            }
            pushText(cutting([&] { return OrvelAPI::SubString(s->text(), offset, count); }));
            return;
        }
        case 2:
            pushText(decimal(PageRunner::popInt()));
            return;
        case 3:
            pushText(PageRunner::popInt() ? u"1" : u"0");
            return;
        case 4:
            pushText(decimal(PageRunner::popLong()));
            return;
        case 5: {
            // The argument stays as the result; a builder is replaced by its snapshot so
            // that the value does not change with later appends.
            OperandStack& st = PageRunner::stack();
            if (st.top() > 0) {
                ScriptString* s = asString(st.at(st.top()).asRef());
                if (s && s->isBuilder()) {
                    Ref<ScriptString> snapshot = s->snapshot();
                    st.pop();
                    st.push(snapshot.get());
                }
            }
            return;
        }
        default:
            return;
    }
}

void invokeOnString(int32_t code) {
    switch (code) {
        case 21: {  // concat
            Ref<ScriptObject> arg = PageRunner::popObj();
            Ref<ScriptObject> r = PageRunner::popObj();
            if (!stringOf(r)) return PageRunner::push(nullptr);
            std::u16string text = stringOf(r)->text();
            text += requireText(stringOf(arg), "concat");
            return pushText(std::move(text));
        }
        case 22:
        case 23: {  // indexOf(s), indexOf(s, from)
            int32_t from = code == 23 ? PageRunner::popInt() : 0;
            Ref<ScriptObject> arg = PageRunner::popObj();
            Ref<ScriptObject> r = PageRunner::popObj();
            if (!stringOf(r)) return PageRunner::pushInt(0);
            const std::u16string& search = requireText(stringOf(arg), "indexOf");
            return PageRunner::pushInt(code == 22 ? OrvelAPI::indexOf(stringOf(r)->text(), search)
                                                  : OrvelAPI::indexOf(stringOf(r)->text(), search, from));
        }
        case 24: {  // substring(begin)
            int32_t begin = PageRunner::popInt();
            Ref<ScriptObject> r = PageRunner::popObj();
            if (!stringOf(r)) return PageRunner::push(nullptr);
            return pushText(cutting([&] { return OrvelAPI::SubString(stringOf(r)->text(), begin); }));
        }
        case 25: {  // substring(begin, end)
            int32_t end = PageRunner::popInt();
            int32_t begin = PageRunner::popInt();
            Ref<ScriptObject> r = PageRunner::popObj();
            if (!stringOf(r)) return PageRunner::push(nullptr);
            int64_t length = int64_t{end} - begin;
            if (length < INT32_MIN || length > INT32_MAX) throw ScriptError("substring: range out of bounds");
            return pushText(cutting([&] {
                return OrvelAPI::SubString(stringOf(r)->text(), begin, static_cast<int32_t>(length));
            }));
        }
        case 26: {  // length
            Ref<ScriptObject> r = PageRunner::popObj();
            return PageRunner::pushInt(stringOf(r) ? stringOf(r)->length() : 0);
        }
        case 27: {  // getBytes(charset): UTF-8, whatever the charset says
            PageRunner::popObj();
            Ref<ScriptObject> r = PageRunner::popObj();
            if (!stringOf(r)) return PageRunner::push(nullptr);
            std::string utf8 = stringOf(r)->utf8();
            auto array =
                NSBaseArray::initWithData(NSBaseArray::Byte, platform::makeBytes({utf8.begin(), utf8.end()}));
            return PageRunner::push(array.get());
        }
        case 28: {  // equals
            Ref<ScriptObject> other = PageRunner::popObj();
            Ref<ScriptObject> r = PageRunner::popObj();
            bool equal = stringOf(r) && stringOf(other) && stringOf(r)->equals(*stringOf(other));
            return PageRunner::pushInt(equal ? 1 : 0);
        }
        case 29:
        case 30:
        case 31: {  // endsWith, startsWith, startsWith(prefix, offset)
            int32_t offset = code == 31 ? PageRunner::popInt() : 0;
            Ref<ScriptObject> affix = PageRunner::popObj();
            Ref<ScriptObject> r = PageRunner::popObj();
            if (!stringOf(r)) return PageRunner::pushInt(0);
            const std::u16string& text = stringOf(r)->text();
            const std::u16string& part = requireText(stringOf(affix), code == 29 ? "endsWith" : "startsWith");
            bool match = false;
            if (code == 29)
                match = OrvelAPI::isEndWith(text, part);
            else if (offset >= 0 && static_cast<size_t>(offset) <= text.size())
                match = OrvelAPI::isStartWith(std::u16string_view(text).substr(static_cast<size_t>(offset)),
                                              part);
            return PageRunner::pushInt(match ? 1 : 0);
        }
        case 32: {  // trim
            Ref<ScriptObject> r = PageRunner::popObj();
            if (!stringOf(r)) return PageRunner::push(nullptr);
            std::u16string_view text = stringOf(r)->view();
            size_t begin = 0, end = text.size();
            while (begin < end && isTrimmed(text[begin]))
                ++begin;
            while (end > begin && isTrimmed(text[end - 1]))
                --end;
            return pushText(std::u16string(text.substr(begin, end - begin)));
        }
        case 33:
        case 34: {  // toLowerCase, toUpperCase
            Ref<ScriptObject> r = PageRunner::popObj();
            if (!stringOf(r)) return PageRunner::push(nullptr);
            return pushText(caseMapped(stringOf(r)->text(), code == 34));
        }
        default:
            return;
    }
}

void invokeOnBuilder(int32_t code, std::string_view desc) {
    switch (code) {
        case 51: {  // <init>: the optional initial text, then both copies of the new builder
            std::u16string initial;
            std::vector<uint8_t> params = descriptor::getParamTypes(desc);
            if (params.size() == 1 && params[0] == descriptor::RefParam) {
                Ref<ScriptObject> text = PageRunner::popObj();
                if (ScriptString* s = stringOf(text)) initial = s->text();
            } else if (params.size() == 1 && params[0] == descriptor::IntParam) {
                PageRunner::popInt();  // a capacity
            } else {
                for (size_t i = params.size(); i > 0; --i)
                    PageRunner::pop();
            }
            Ref<ScriptObject> builder = PageRunner::popObj();
            PageRunner::pop();
            PageRunner::push(ScriptString::makeBuilder(std::move(initial)).get());
            return;
        }
        case 52:
        case 54:
        case 55: {  // append(String), append(int), append(long)
            std::u16string more;
            bool nullText = false;
            if (code == 52) {
                Ref<ScriptObject> text = PageRunner::popObj();
                if (ScriptString* s = stringOf(text))
                    more = s->text();
                else
                    nullText = true;
            } else if (code == 54) {
                more = decimal(PageRunner::popInt());
            } else {
                more = decimal(PageRunner::popLong());
            }
            Ref<ScriptObject> r = PageRunner::popObj();
            ScriptString* builder = stringOf(r);
            if (builder && !builder->isBuilder()) throw ScriptError("append to an immutable string");
            if (nullText) {
                platform::Console::log(
                    "error: -[__NSCFString appendString:]: nil argument<METHOD_STRINGBUILDER_append_0>");
            } else if (builder) {
                builder->append(more);
            }
            PageRunner::push(r.get());
            return;
        }
        case 53: {  // toString
            Ref<ScriptObject> r = PageRunner::popObj();
            ScriptString* s = stringOf(r);
            if (s && s->isBuilder()) return PageRunner::push(s->snapshot().get());
            return PageRunner::push(r.get());
        }
        default:
            return;
    }
}

}  // namespace StringNatives
