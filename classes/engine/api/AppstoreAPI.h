// AppstoreAPI: the script API class for in-app purchase (codes 901-911).
//
// invokeNative is the native dispatch's entry point: it receives the argument array
// of the method with that code and sets the result. Operations are added with the
// purchase feature; a code not built yet answers false.
#pragma once

#include <cstdint>

#include "classes/engine/vm/NativeValue.h"

class AppstoreAPI {
  public:
    static bool invokeNative(int32_t code, const NativeArgs& params, NativeValue& result);
};
