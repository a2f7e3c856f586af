// KXMD5Util: MD5 digests as 32 lower-case hexadecimal characters.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class KXMD5Util {
  public:
    // The digest of the text's UTF-8 bytes.
    static std::string MD5Hash(std::string_view text);
    // The digest of the whole file; nullopt when it cannot be opened or read.
    static std::optional<std::string> fileMD5(const std::filesystem::path& path);
};
