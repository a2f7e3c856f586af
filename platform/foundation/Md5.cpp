/*
 * Narrows the general MD5 digest to a fixed 16-byte array; a failed digest, or one of any other
 * length, becomes nullopt.
 */
#include "platform/foundation/Md5.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

std::optional<Md5Digest> asMd5(const std::optional<std::vector<unsigned char>>& digest) {
    Md5Digest md5{};
    if (!digest || digest->size() != md5.size()) return std::nullopt;
    std::copy(digest->begin(), digest->end(), md5.begin());
    return md5;
}

}  // namespace

std::optional<Md5Digest> md5Of(std::string_view bytes) {
    return asMd5(digestOf(bytes, DigestKind::md5));
}

std::optional<Md5Digest> md5OfFile(const std::filesystem::path& path) {
    return asMd5(digestOfFile(path, DigestKind::md5));
}

}  // namespace platform
