// OpenSSL's libcrypto, loaded the first time a digest is made rather than at start-up (see
// platform/foundation/LazyLibrary.h): the runtime takes only MD5 and SHA-256 digests from it,
// and a run that makes none never loads and relocates the large library.
#pragma once

#include <openssl/evp.h>

#include "platform/foundation/LazyLibrary.h"

// clang-format off
#define STAGE_CRYPTO_FUNCTIONS(X) \
    X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) \
    X(EVP_DigestFinal_ex) X(EVP_md5) X(EVP_sha256)
// clang-format on

namespace platform {

struct CryptoApi {
    STAGE_CRYPTO_FUNCTIONS(STAGE_LIBRARY_FUNCTION)
};

// Loads libcrypto if it is not yet; null (the reason logged once) when it cannot be loaded.
// Safe from any thread.
const CryptoApi* loadCrypto();

}  // namespace platform
