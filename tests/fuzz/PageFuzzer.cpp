// libFuzzer target for the script page parser: any bytes are loaded as a page, its
// methods decoded and its method references bound. Nothing may crash or read outside
// the page's buffer.
#include <cstddef>
#include <cstdint>

#include "classes/engine/core/OvDataInputStream.h"
#include "classes/engine/vm/PageRunner.h"
#include "platform/foundation/Console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        platform::Console::setLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    auto bytes = platform::makeBytes(platform::Bytes(data, data + size));
    OvDataInputStream reader(bytes);
    PageRunner page("scriptPages/Fuzz");
    if (!page.parseClassFile("scriptPages/Fuzz", &reader)) return 0;
    for (const auto& method : page.methods())
        method->prepare();
    for (int32_t i = 0; i < page.constantSize(); ++i) {
        Constant* c = page.constantAt(i);
        if (c->tag == Constant::Methodref && !c->className().starts_with("scriptPages"))
            page.setMethodType(*c);
    }
    return 0;
}
