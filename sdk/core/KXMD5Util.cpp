#include "sdk/core/KXMD5Util.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace {

struct DigestContext {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
    bool begin() { return context != nullptr && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1; }
    bool add(const void* bytes, size_t length) { return EVP_DigestUpdate(context, bytes, length) == 1; }
    std::optional<std::string> hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(context, digest, &length) != 1) return std::nullopt;
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text;
        for (unsigned int i = 0; i < length; ++i) {
            text += kHex[digest[i] >> 4];
            text += kHex[digest[i] & 15];
        }
        return text;
    }
};

}  // namespace

std::string KXMD5Util::MD5Hash(std::string_view text) {
    DigestContext md5;
    if (!md5.begin() || !md5.add(text.data(), text.size())) return {};
    return md5.hex().value_or(std::string());
}

std::optional<std::string> KXMD5Util::fileMD5(const std::filesystem::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    DigestContext md5;
    if (!md5.begin()) return std::nullopt;
    unsigned char chunk[256];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        if (!md5.add(chunk, got)) return std::nullopt;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return md5.hex();
}
