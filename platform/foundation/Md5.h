// MD5 digests (over OpenSSL) of bytes and of files, for the names and checks the game and its
// SDK make with them; never for security. Each caller writes the digest out in its own form.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/Digest.h"

namespace platform {

using Md5Digest = std::array<unsigned char, 16>;

// The digest of the bytes; nullopt only when the digest itself fails.
std::optional<Md5Digest> md5Of(std::string_view bytes);
// The digest of the whole file; nullopt when it cannot be opened or read.
std::optional<Md5Digest> md5OfFile(const std::filesystem::path& path);

}  // namespace platform
