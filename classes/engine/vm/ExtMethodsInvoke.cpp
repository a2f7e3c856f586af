// The run side of the engine's ext interface: routes 1001-1100 (ExtAPI) and 1101-1120
// (the platform SDK bridge) to the functions bound to their codes (NativeBindings). A
// code not bound yet reports once and gives null.
#include <set>

#include "classes/engine/vm/ExtMethods.h"
#include "classes/engine/vm/NativeBindings.h"
#include "platform/foundation/Console.h"

namespace {
void reportNotBuilt(const char* area, int32_t code) {
    static std::set<int32_t> reported;
    if (reported.insert(code).second) platform::Console::logf("%s: method %d is not built yet", area, code);
}

NativeValue invokeBound(const char* area, int32_t code, const NativeArgs& params) {
    NativeValue result;
    if (!NativeBindings::invokeFromArray(code, params, result)) reportNotBuilt(area, code);
    return result;
}
}  // namespace

NativeValue ExtMethods::invokeMethod(int32_t code, const NativeArgs& params) {
    if (code >= 1001 && code <= 1100) return invokeBound("ExtAPI", code, params);
    if (code >= 1101 && code <= 1120) return invokeBound("KXQRIOSAPI", code, params);
    platform::Console::log("error: invokeExtMethod");
    return NativeValue::null();
}
