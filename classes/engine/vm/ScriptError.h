// ScriptError: a fault in a running script (stack overflow, a call too deep, a
// substring out of range, ...). It ends the script work of the current frame; the
// frame guard logs it as "error: <reason>" and the next frame runs normally.
#pragma once

#include <stdexcept>
#include <string>

class ScriptError : public std::runtime_error {
  public:
    explicit ScriptError(const std::string& reason) : std::runtime_error(reason) {}
};
