#include "classes/engine/api/BaseUtil.h"

#include "classes/engine/vm/NativeBindings.h"
#include "classes/engine/vm/ScriptString.h"
#include "platform/foundation/Console.h"

namespace {
std::string textOf(const ScriptString* text) {
    return text ? text->utf8() : std::string("null");
}
}  // namespace

void BaseUtil::println(const ScriptString* text) {
    platform::Console::print(textOf(text) + "\n");
}

void BaseUtil::print(const ScriptString* text) {
    platform::Console::print(textOf(text));
}

NativeClassBindings BaseUtil::nativeBindings() {
    using native::bind;
    using native::overload;
    using I = int32_t;
    static const NativeBinding rows[] = {
        bind(461, &getScreenW),
        bind(462, &getScreenH),
        bind(463, &getCurTime),
        bind(464, &getField),
        bind(465, &println),
        bind(466, &print),
        bind(467, &intValue),
        bind(468, &int16Value),
        bind(469, &longValue),
        bind(470, &isDigital),
        bind(471, &isDigitalOrEn),
        bind(472, &sendSms),
        bind(473, &getSmsResult),
        bind(474, &browseURL),
        bind(475, &exit),
        bind(476, overload<I, I, I, I, I, I, I, I>(&inField)),
        bind(477, &replace),
        bind(478, &toString),
        bind(479, &urlDecode),
        bind(480, &urlEncode),
        bind(481, &md5),
        bind(482, &isContainsStr),
        bind(483, overload<I, I, I, I, I, I>(&inField)),
    };
    return {rows};
}
