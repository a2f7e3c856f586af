// StandInResult: what a call of a String or builder method the engine does not implement
// (bound to code 100, static or with a receiver) leaves on the stack once its arguments and
// receiver are gone. It is what the method's descriptor returns, so the compiled code around
// the call finds the stack as it expects: a builder method that returns its builder (append,
// insert, reverse) leaves the receiver, as Java returns it, with nothing appended (a static one,
// having none, null); any other reference null; a number 0 (a long or a double a long 0, one
// two-word value); void nothing. Decided once, when the call is bound.
#pragma once

#include <cstdint>
#include <string_view>

enum class StandInResult : uint8_t { Nothing, Receiver, Null, Int, Long };

// The stand-in of a method of className (internal name) with this descriptor.
StandInResult standInResultOf(std::string_view className, std::string_view descriptor);
