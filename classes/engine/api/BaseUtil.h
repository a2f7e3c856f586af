// BaseUtil: the script API class for time, number parsing, console output, rectangle
// tests and other utilities (codes 461-550).
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). A code not bound yet reports that it
// is not built and pops nothing.
#pragma once

#include <cstdint>
#include <string_view>

struct NativeClassBindings;
class ScriptString;

class BaseUtil {
  public:
    static NativeClassBindings nativeBindings();

    // The text and a line feed to standard output ("null" for no text, as Java prints it).
    static void println(const ScriptString* text);
    // The text to standard output.
    static void print(const ScriptString* text);
};
