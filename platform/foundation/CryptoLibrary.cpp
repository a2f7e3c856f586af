#include "platform/foundation/CryptoLibrary.h"

#include "platform/foundation/Console.h"

namespace platform {
namespace {

bool bindCrypto(SharedLibrary& library, CryptoApi& api) {
    return STAGE_CRYPTO_FUNCTIONS(STAGE_FIND_FUNCTION) true;
}

}  // namespace

const CryptoApi* loadCrypto() {
    static LazyLibrary<CryptoApi> library("libcrypto.so.3", bindCrypto);
    static const CryptoApi* const api = [] {
        const CryptoApi* table = library.load();
        if (table == nullptr) Console::logf("digests: %s", library.problem().c_str());
        return table;
    }();
    return api;
}

}  // namespace platform
