// The String and StringBuilder methods scripts call (codes 1-5, 21-34, 51-55),
// run on the operand stack: arguments popped last first, one result pushed.
//
// Kept as scripts know them: valueOf(boolean) gives "1" or "0", an empty search
// string is never found and an empty prefix or suffix never matches, getBytes ignores
// the charset and gives UTF-8. A null receiver gives 0, false or null. toString of a
// builder gives a snapshot that later appends leave unchanged.
#pragma once

#include <cstdint>
#include <string_view>

namespace StringNatives {

// Codes 1-4 (static String methods) and 5 (valueOf of an object).
void invokeStatic(int32_t code);
// Codes 21-34, on a string receiver.
void invokeOnString(int32_t code);
// Codes 51-55, on a builder receiver; desc is the call's descriptor (for "<init>").
void invokeOnBuilder(int32_t code, std::string_view desc);

// Text of an int or long as Java prints it.
std::u16string decimal(int64_t value);

}  // namespace StringNatives
