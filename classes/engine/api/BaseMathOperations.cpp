// BaseMath's integer operations and random number.
#include <cstdlib>

#include "classes/engine/api/BaseMath.h"
#include "classes/engine/vm/NSBaseArray.h"
#include "platform/foundation/Clock.h"

namespace {

template <class Read>
int32_t indexOf(NSBaseArray* array, Read read) {
    if (!array) return -1;
    const int32_t length = array->getLength();
    for (int32_t i = 0; i < length; ++i)
        if (read(*array, i)) return i;
    return -1;
}

}  // namespace

int32_t BaseMath::abs(int32_t a) {
    return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a;
}

int32_t BaseMath::max(int32_t a, int32_t b) {
    return a > b ? a : b;
}

int32_t BaseMath::min(int32_t a, int32_t b) {
    return a < b ? a : b;
}

int64_t BaseMath::pow(int32_t base, int32_t exponent) {
    // Squaring gives the same wrapped product as multiplying exponent times, in 31 steps.
    uint64_t result = 1;
    uint64_t factor = static_cast<uint64_t>(static_cast<int64_t>(base));
    for (uint32_t e = exponent > 0 ? static_cast<uint32_t>(exponent) : 0; e != 0; e >>= 1) {
        if (e & 1) result *= factor;
        factor *= factor;
    }
    return static_cast<int64_t>(result);
}

int32_t BaseMath::getRandam(int32_t n) {
    if (n <= 0) return 0;
    const int64_t seconds = platform::Clock::current().wallMillis() / 1000;
    std::srand(static_cast<unsigned>(seconds));
    return std::rand() % n;
}

// Elements are compared as ints, as the script compares a byte or a short with an int.
int32_t BaseMath::isContainsByte(int32_t value, NSBaseArray* array) {
    return isContainsInt(value, array);
}

int32_t BaseMath::isContainsShort(int32_t value, NSBaseArray* array) {
    return isContainsInt(value, array);
}

int32_t BaseMath::isContainsInt(int32_t value, NSBaseArray* array) {
    return indexOf(array, [&](NSBaseArray& a, int32_t i) { return a.getIntegerValue(i) == value; });
}

int32_t BaseMath::isContainsLong(int64_t value, NSBaseArray* array) {
    return indexOf(array, [&](NSBaseArray& a, int32_t i) { return a.getLongValue(i) == value; });
}
