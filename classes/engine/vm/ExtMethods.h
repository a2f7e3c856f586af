// The engine's ext interface: binds the ExtAPI rows (1001-1003) and the KXQRIOSAPI
// rows (1101-1117) of NativeMethods.def, recognising each class by the suffix of its
// name, and runs each code with the function bound to it (NativeBindings).
#pragma once

#include "classes/engine/vm/ExtMethodInterface.h"

class ExtMethods : public ExtMethodInterface {
  public:
    int32_t getMethodType(std::string_view className, std::string_view methodName,
                          std::string_view descriptor) override;
    NativeValue invokeMethod(int32_t code, const NativeArgs& params) override;
};
