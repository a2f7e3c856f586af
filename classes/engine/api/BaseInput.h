// BaseInput: the script API class for keys, touches and text entry (codes 151-200).
//
// invokeNative is the native dispatch's entry point: it pops the arguments of the
// method with that code, calls the operation and pushes the result. Operations are
// added as their features are built; a code not built yet answers false and pops
// nothing.
#pragma once

#include <cstdint>

class BaseInput {
  public:
    static bool invokeNative(int32_t code);
};
