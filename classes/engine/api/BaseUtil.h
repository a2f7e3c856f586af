// BaseUtil: the script API class for time, number parsing, console output, rectangle
// tests and other utilities (codes 461-550).
//
// invokeNative is the native dispatch's entry point: it pops the arguments of the
// method with that code, calls the operation and pushes the result. Operations are
// added as their features are built; a code not built yet answers false and pops
// nothing.
#pragma once

#include <cstdint>
#include <string_view>

class ScriptString;

class BaseUtil {
  public:
    static bool invokeNative(int32_t code);

    // The text and a line feed to standard output ("null" for no text, as Java prints it).
    static void println(const ScriptString* text);
    // The text to standard output.
    static void print(const ScriptString* text);
};
