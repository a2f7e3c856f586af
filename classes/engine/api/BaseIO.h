// BaseIO: the script API class for data streams, HTTP and the record store (codes 201-250).
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). A code not bound yet reports that it
// is not built and pops nothing.
#pragma once

#include <cstdint>

struct NativeClassBindings;

class BaseIO {
  public:
    static NativeClassBindings nativeBindings();
};
