// The ext interface: the one object, registered with the engine at start, that binds
// and runs the native methods of the classes under scriptAPI/extAPI other than
// AppstoreAPI. The engine asks it for a method code while binding a method reference,
// and hands it the argument array of each call.
#pragma once

#include <cstdint>
#include <string_view>

#include "classes/engine/vm/NativeValue.h"

class ExtMethodInterface {
  public:
    virtual ~ExtMethodInterface() = default;

    // The method code of (class, method, descriptor); 0 when the interface does not
    // know the method (it reports that itself).
    virtual int32_t getMethodType(std::string_view className, std::string_view methodName,
                                  std::string_view descriptor) = 0;

    // Runs the method with this code; the result is null for void methods (and from an
    // interface that only binds).
    virtual NativeValue invokeMethod(int32_t /*code*/, const NativeArgs& /*params*/) { return {}; }
};
