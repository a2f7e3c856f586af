// BaseUtil: the script API class for time, number parsing, console output, rectangle
// tests and other utilities (codes 461-550).
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). A code not bound yet reports that it
// is not built and pops nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "classes/engine/vm/NSBaseArray.h"

struct NativeClassBindings;
class ScriptString;

class BaseUtil {
  public:
    static NativeClassBindings nativeBindings();

    // The text and a line feed to standard output ("null" for no text, as Java prints it).
    static void println(const ScriptString* text);
    // The text to standard output.
    static void print(const ScriptString* text);

    // --- screen, time, device (BaseUtilSystem.cpp) ---------------------------------
    static int32_t getScreenW();
    static int32_t getScreenH();
    // Milliseconds since 1970, from the current clock.
    static int64_t getCurTime();
    // A calendar field of the moment (milliseconds since 1970, cut to whole seconds toward
    // zero) in the device's time zone: 1 year, 2 month (1-12), 5 day of the month, 11 hour
    // (0-23), 12 minute, 13 second; any other field 0.
    static int32_t getField(int64_t millis, int32_t field);
    static void sendSms(ScriptString* text, ScriptString* port, int32_t smsNum);  // nothing
    static int32_t getSmsResult();                                                // 0
    // Hands a web address (http or https) to the system to open; anything else does nothing.
    static void browseURL(ScriptString* url);
    // Ends the process with status 1 (the game view's exit).
    [[noreturn]] static void exit();
    // The relation of two rectangles (OrvelAPI inField: 2 inside, 1 apart, 4 overlapping).
    static int32_t inField(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                           int32_t h2);
    // Whether the point lies in the rectangle, edges included.
    static bool inField(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h);

    // --- text (BaseUtilText.cpp) ----------------------------------------------------
    // White space skipped, an optional sign, decimal digits up to the first other
    // character; 0 without digits; saturated at the type's limits.
    static int32_t intValue(ScriptString* text);
    static int64_t longValue(ScriptString* text);
    // The leading hexadecimal number as C's "%x" reads it (white space, a sign and "0x"
    // allowed); 0 without one.
    static int32_t int16Value(ScriptString* text);
    // Not empty, and ASCII digits only (or ASCII digits and letters).
    static bool isDigital(ScriptString* text);
    static bool isDigitalOrEn(ScriptString* text);
    // A copy of the text with the one unit at index replaced by the whole replacement. A
    // negative index gives the text itself; an index at or past the end is a script error;
    // a null text or replacement prints "error:Baseutil.replace" and gives the text.
    static Ref<ScriptString> replace(ScriptString* text, int32_t index, ScriptString* replacement);
    // The bytes as UTF-8 text; null when they are not UTF-8.
    static Ref<ScriptString> toString(NSBaseArray* bytes);
    // Every percent escape replaced and the bytes read as UTF-8; null when an escape is
    // malformed or the result is not UTF-8.
    static Ref<ScriptString> urlDecode(ScriptString* text);
    // UTF-8, every byte but letters, digits and "-._~" as an upper-case "%XX".
    static Ref<ScriptString> urlEncode(ScriptString* text);
    // MD5 of the UTF-8 bytes up to a first NUL character, 32 upper-case hex digits.
    static Ref<ScriptString> md5(ScriptString* text);
    // The index of the first element equal to the text; -1 when none.
    static int32_t isContainsStr(ScriptString* text, NSBaseArray* array);
};
