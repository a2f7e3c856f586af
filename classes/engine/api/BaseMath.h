// BaseMath: the script API class for integer helpers and random numbers (codes 301-350).
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). A code not bound yet reports that it
// is not built and pops nothing.
#pragma once

#include <cstdint>

struct NativeClassBindings;

class BaseMath {
  public:
    static NativeClassBindings nativeBindings();
};
