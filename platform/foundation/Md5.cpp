#include "platform/foundation/Md5.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/RegularFile.h"

namespace platform {
namespace {

// Without libcrypto every digest fails (nullopt), as a failing digest does.
class Md5Context {
  public:
    Md5Context() : crypto_(loadCrypto()) {
        if (crypto_ == nullptr) return;
        context_ = crypto_->EVP_MD_CTX_new();
        ok_ = context_ != nullptr && crypto_->EVP_DigestInit_ex(context_, crypto_->EVP_md5(), nullptr) == 1;
    }
    ~Md5Context() {
        if (context_ != nullptr) crypto_->EVP_MD_CTX_free(context_);
    }
    Md5Context(const Md5Context&) = delete;
    Md5Context& operator=(const Md5Context&) = delete;

    void add(const void* bytes, size_t length) {
        ok_ = ok_ && crypto_->EVP_DigestUpdate(context_, bytes, length) == 1;
    }
    std::optional<Md5Digest> finish() {
        Md5Digest digest{};
        unsigned int length = 0;
        if (!ok_ || crypto_->EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 ||
            length != digest.size())
            return std::nullopt;
        return digest;
    }

  private:
    const CryptoApi* crypto_;
    EVP_MD_CTX* context_ = nullptr;
    bool ok_ = false;
};

}  // namespace

std::optional<Md5Digest> md5Of(std::string_view bytes) {
    Md5Context md5;
    md5.add(bytes.data(), bytes.size());
    return md5.finish();
}

std::optional<Md5Digest> md5OfFile(const std::filesystem::path& path) {
    FileProblem problem;
    const OpenedFile file = openRegularFile(path, problem);
    if (!file.fd.valid()) return std::nullopt;
    Md5Context md5;
    unsigned char chunk[16384];
    ssize_t got = 0;
    while ((got = ::read(file.fd.get(), chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        md5.add(chunk, static_cast<size_t>(got));
    }
    return md5.finish();
}

std::string hexOf(const Md5Digest& digest, HexDigits digits) {
    const char* hex = digits == HexDigits::upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

}  // namespace platform
