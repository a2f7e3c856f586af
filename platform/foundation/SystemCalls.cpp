/*
 * Helpers over system calls: one turns an errno value into its text through std::generic_category,
 * the other writes a whole buffer with repeated write calls.
 */
#include "platform/foundation/SystemCalls.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

bool writeAll(int fd, const void* data, size_t size) {
    const auto* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        // An interrupted call is retried. A zero return counts as failure, so the loop cannot spin
        // on a descriptor that accepts nothing.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace platform
