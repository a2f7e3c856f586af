// libFuzzer target for what the SDK reads from outside: any bytes are deciphered as an R7
// block (through the core and through the SDK's front with test keys) and decoded as Base64
// text. A block that deciphers must be made again, byte for byte, from its payload, seed
// and type; decoded Base64 must survive encoding and decoding again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "sdk/core/KXBase64.h"
#include "sdk/core/KXR7Util.h"
#include "sdk/core/R7Cipher.h"

namespace {

constexpr std::string_view kKey = "0123456789abcdef";

void prepare() {
    platform::Console::setLogSink([](std::string_view) {});
    platform::Settings::setCurrent(std::make_shared<const platform::Settings>(nlohmann::json::parse(
        R"({"sdk":{"cipher":{"localKey":"0123456789abcdef","serverKey":"f0e1d2c3b4a59687",
            "constants":[17,34,51,68]}}})")));
}

void checkBlock(const uint8_t* data, size_t size) {
    static const R7Cipher cipher({17, 34, 51, 68}, std::nullopt);
    platform::Bytes plain(R7Cipher::decodedLength(size));
    size_t capacity = plain.size();
    if (cipher.decode(&kKey, data, size, plain.data(), capacity) != R7Cipher::kOk) return;
    const uint32_t seed = static_cast<uint32_t>(data[4]) << 24 | static_cast<uint32_t>(data[5]) << 16 |
                          static_cast<uint32_t>(data[6]) << 8 | data[7];
    platform::Bytes again(size);
    size_t room = again.size();
    static const uint8_t kNothing = 0;
    if (cipher.encodeWithSeed(seed, data[3], &kKey, plain.empty() ? &kNothing : plain.data(), plain.size(),
                              again.data(), room) != R7Cipher::kOk ||
        room != size || !std::equal(again.begin(), again.end(), data)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool prepared = (prepare(), true);
    (void)prepared;
    checkBlock(data, size);
    const platform::Bytes bytes(data, data + size);
    (void)KXR7Util::R7DecodeLocal(bytes);
    (void)KXR7Util::R7DecodeServer(bytes);

    const platform::Bytes decoded =
        KXBase64::dataFromBase64String(std::string_view(reinterpret_cast<const char*>(data), size));
    if (decoded.size() > (size + 3) / 4 * 3) std::abort();
    if (KXBase64::dataFromBase64String(KXBase64::base64EnecodeStringFromData(decoded)) != decoded) std::abort();
    return 0;
}
