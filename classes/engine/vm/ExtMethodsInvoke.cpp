// The run side of the engine's ext interface: routes 1001-1100 to the ExtAPI text
// operations and 1101-1120 to the platform SDK bridge. Neither is built yet, so each
// code reports once and gives null.
#include <set>

#include "classes/engine/vm/ExtMethods.h"
#include "platform/foundation/Console.h"

namespace {
void reportNotBuilt(const char* area, int32_t code) {
    static std::set<int32_t> reported;
    if (reported.insert(code).second) platform::Console::logf("%s: method %d is not built yet", area, code);
}
}  // namespace

NativeValue ExtMethods::invokeMethod(int32_t code, const NativeArgs&) {
    if (code >= 1001 && code <= 1100) {
        reportNotBuilt("ExtAPI", code);
        return NativeValue::null();
    }
    if (code >= 1101 && code <= 1120) {
        reportNotBuilt("KXQRIOSAPI", code);
        return NativeValue::null();
    }
    platform::Console::log("error: invokeExtMethod");
    return NativeValue::null();
}
