// Digests (over OpenSSL's libcrypto, loaded by the first one) of bytes and of whole files,
// and their hexadecimal text. Each caller writes the digest out in its own form.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/RegularFile.h"

namespace platform {

enum class DigestKind { md5, sha256 };

// The digest of the bytes; nullopt only when the digest itself fails (without libcrypto too).
std::optional<std::vector<unsigned char>> digestOf(std::string_view bytes, DigestKind kind);
// The digest of the whole file, read a piece at a time; nullopt when it cannot be opened or
// read, or the digest fails. With Links::refuse a symbolic link in its place is not followed.
std::optional<std::vector<unsigned char>> digestOfFile(const std::filesystem::path& path, DigestKind kind,
                                                       Links links = Links::follow);

enum class HexDigits { lowerCase, upperCase };
// Two hexadecimal digits a byte.
std::string hexOf(std::span<const unsigned char> digest, HexDigits digits = HexDigits::lowerCase);

}  // namespace platform
