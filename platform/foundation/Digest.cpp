/*
 * Computes MD5 or SHA-256 digests through a small wrapper that owns an EVP digest context from the
 * lazily loaded libcrypto. The wrapper keeps one ok flag that turns false at the first failing
 * step, whether loading, creating the context, initialising or updating. finish() then yields
 * nullopt, so callers check only the end. digestOfFile streams a file through the wrapper in 64
 * KiB reads, and hexOf turns any digest into text.
 */
#include "platform/foundation/Digest.h"

#include <unistd.h>

#include <cerrno>

#include "platform/foundation/CryptoLibrary.h"

namespace platform {
namespace {

// Without libcrypto every digest fails (nullopt), as a failing digest does.
class DigestContext {
  public:
    explicit DigestContext(DigestKind kind) : crypto_(loadCrypto()) {
        if (crypto_ == nullptr) return;
        context_ = crypto_->EVP_MD_CTX_new();
        const EVP_MD* algorithm = kind == DigestKind::sha256 ? crypto_->EVP_sha256() : crypto_->EVP_md5();
        ok_ = context_ != nullptr && crypto_->EVP_DigestInit_ex(context_, algorithm, nullptr) == 1;
    }
    ~DigestContext() {
        if (context_ != nullptr) crypto_->EVP_MD_CTX_free(context_);
    }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;

    void add(const void* bytes, size_t length) {
        // The && short-circuits, so after a step has failed no further update reaches the library;
        // this includes the case where crypto_ is null.
        ok_ = ok_ && crypto_->EVP_DigestUpdate(context_, bytes, length) == 1;
    }
    std::optional<std::vector<unsigned char>> finish() {
        // The buffer starts at the largest size any EVP digest can have and is cut to the length
        // written: 16 bytes for MD5, 32 for SHA-256.
        std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
        unsigned int length = 0;
        if (!ok_ || crypto_->EVP_DigestFinal_ex(context_, digest.data(), &length) != 1) return std::nullopt;
        digest.resize(length);
        return digest;
    }

  private:
    const CryptoApi* crypto_;
    EVP_MD_CTX* context_ = nullptr;
    bool ok_ = false;
};

}  // namespace

std::optional<std::vector<unsigned char>> digestOf(std::string_view bytes, DigestKind kind) {
    DigestContext digest(kind);
    digest.add(bytes.data(), bytes.size());
    return digest.finish();
}

std::optional<std::vector<unsigned char>> digestOfFile(const std::filesystem::path& path, DigestKind kind,
                                                       Links links) {
    FileProblem problem;
    const OpenedFile file = openRegularFile(path, problem, links);
    if (!file.fd.valid()) return std::nullopt;
    DigestContext digest(kind);
    unsigned char chunk[64 * 1024];
    ssize_t got = 0;
    // A read of zero marks the end of the file. A read interrupted by a signal is retried, and any
    // other read error abandons the digest.
    while ((got = ::read(file.fd.get(), chunk, sizeof chunk)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        digest.add(chunk, static_cast<size_t>(got));
    }
    return digest.finish();
}

std::string hexOf(std::span<const unsigned char> digest, HexDigits digits) {
    const char* hex = digits == HexDigits::upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        // The high nibble comes first: byte 0xA7 becomes "a7", or "A7" in upper case.
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

}  // namespace platform
