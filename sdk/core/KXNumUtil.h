// KXNumUtil: times from the current clock, and the number check the SDK applies to amounts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class KXNumUtil {
  public:
    // Milliseconds since 1970: whole seconds × 1000 plus the millisecond of the second.
    static int64_t getTimeStamp();
    // Whole seconds since 1970.
    static int64_t getTimeStampShort();
    // The current time in a date pattern ("yyyy-MM-dd HH:mm:ss.SSS"), in the device's time
    // zone and locale; empty for a pattern that cannot be used.
    static std::string getDateStringWithFormat(std::string_view format);
    // The whole string is digits with at most one decimal point and at least one digit after
    // it ("[0-9]*\.?[0-9]+"): no sign, no exponent.
    static bool isDouble(std::string_view text);
    // Whole seconds since 1970 as a 32-bit count.
    static int32_t currentUnixTime();
};
