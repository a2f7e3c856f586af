// BaseMath: the script API class for integer helpers and random numbers (codes 301-350).
//
// nativeBindings is the class's table for the native dispatch: one line per script method,
// binding its code to the function (NativeAdapter.h). A code not bound yet reports that it
// is not built and pops nothing.
#pragma once

#include <cstdint>

struct NativeClassBindings;
class NSBaseArray;

class BaseMath {
  public:
    static NativeClassBindings nativeBindings();

    // --- operations (BaseMathOperations.cpp) ---------------------------------------
    // 32-bit two's complement: the most negative int is its own absolute value.
    static int32_t abs(int32_t a);
    static int32_t max(int32_t a, int32_t b);
    static int32_t min(int32_t a, int32_t b);
    // base multiplied exponent times into 1, in 64 bits, wrapping; an exponent <= 0 gives 1.
    static int64_t pow(int32_t base, int32_t exponent);
    // 0 when n <= 0; else the C library's generator, seeded with the current second on every
    // call, modulo n: calls within one second with the same n give the same number.
    static int32_t getRandam(int32_t n);
    // The index of the first element equal to the value; -1 when none (or no array).
    static int32_t isContainsByte(int32_t value, NSBaseArray* array);
    static int32_t isContainsShort(int32_t value, NSBaseArray* array);
    static int32_t isContainsInt(int32_t value, NSBaseArray* array);
    static int32_t isContainsLong(int64_t value, NSBaseArray* array);
};
