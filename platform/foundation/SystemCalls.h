// Small helpers over system calls, for the files that make them.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The text of an errno value, e.g. "No such file or directory".
std::string errnoText(int error);

// Writes all `size` bytes to the descriptor, going on after short and interrupted writes;
// false when a write fails (errno tells why) or writes nothing.
bool writeAll(int fd, const void* data, size_t size);

}  // namespace platform
