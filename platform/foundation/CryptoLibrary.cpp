/*
 * Binds the digest functions listed in CryptoLibrary.h from libcrypto.so.3 on first use, logging
 * once under "digests" when that fails.
 */
#include "platform/foundation/CryptoLibrary.h"

namespace platform {
namespace {

bool bindCrypto(SharedLibrary& library, CryptoApi& api) {
    return STAGE_CRYPTO_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

}  // namespace

const CryptoApi* loadCrypto() {
    static LazyLibrary<CryptoApi> library("libcrypto.so.3", bindCrypto);
    return library.loadOrReport("digests");
}

}  // namespace platform
