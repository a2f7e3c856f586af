// The String and StringBuilder methods scripts call (codes 1-5, 21-34, 51-55), bound
// to the native dispatch by their signatures; an instance method takes its receiver first.
//
// Kept as scripts know them: valueOf(boolean) gives "1" or "0", an empty search
// string is never found and an empty prefix or suffix never matches, getBytes ignores
// the charset and gives UTF-8. A null receiver gives 0, false or null. toString of a
// builder gives a snapshot that later appends leave unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct NativeBinding;

namespace StringNatives {

// The rows of codes 1-5, 21-34 and 51-55.
std::span<const NativeBinding> bindings();

// Text of an int or long as Java prints it.
std::u16string decimal(int64_t value);

}  // namespace StringNatives
