// BaseExt: the script API class for device questions and the record-store file name (codes 101-150).
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). A code not bound yet reports that it
// is not built and pops nothing.
#pragma once

#include <cstdint>

struct NativeClassBindings;

class BaseExt {
  public:
    static NativeClassBindings nativeBindings();
};
