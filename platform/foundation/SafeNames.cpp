/*
 * Checks names from outside piece by piece: isSafeRelativePath splits on "/" and tests each part
 * with isSafeComponent, failing at the first bad one.
 */
#include "platform/foundation/SafeNames.h"

namespace platform {

bool isSafeComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length keeps the NUL byte in the set; a bare literal would end before it.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool isSafeRelativePath(std::string_view path, bool allowTrailingSlash) {
    // Only one trailing slash is stripped: "a/" checks as "a", "a//" still fails, and a lone "/"
    // fails as an empty part.
    if (allowTrailingSlash && path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return false;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        if (!isSafeComponent(path.substr(start, slash == std::string_view::npos ? slash : slash - start))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace platform
