/*
 * Computes MD5 digests through the platform layer and renders them as hex. When the digest of a
 * text fails the result is "", while a file that fails gives nullopt.
 */
#include "sdk/core/KXMD5Util.h"

#include "platform/foundation/Md5.h"

std::string KXMD5Util::MD5Hash(std::string_view text) {
    const std::optional<platform::Md5Digest> digest = platform::md5Of(text);
    return digest ? platform::hexOf(*digest) : std::string();
}

std::optional<std::string> KXMD5Util::fileMD5(const std::filesystem::path& path) {
    const std::optional<platform::Md5Digest> digest = platform::md5OfFile(path);
    if (!digest) return std::nullopt;
    return platform::hexOf(*digest);
}
