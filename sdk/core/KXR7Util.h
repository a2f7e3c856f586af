// KXR7Util: the SDK's front to the R7 cipher. Requests and stored passwords are enciphered
// with the local key; replies are deciphered with the server key. The keys, the default key
// and the four mixing constants come from the settings:
//   "sdk.cipher.localKey", "sdk.cipher.serverKey"   16 lower-case hexadecimal characters
//   "sdk.cipher.defaultKey"                          16 printable characters
//   "sdk.cipher.constants"                           four numbers 0-255
// Every failure (a missing setting included, reported once) gives nullopt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bytes.h"
#include "sdk/core/R7Cipher.h"

class KXR7Util {
  public:
    static constexpr uint32_t kSdkBlockType = 5;

    static std::optional<platform::Bytes> R7Encode(const platform::Bytes& data);
    static std::optional<platform::Bytes> R7EncodeUTF8(std::string_view text);
    static std::optional<platform::Bytes> R7DecodeLocal(const platform::Bytes& data);
    static std::optional<platform::Bytes> R7DecodeServer(const platform::Bytes& data);
    // Nullopt for empty data and data that does not begin "r7"; else the payload.
    static std::optional<platform::Bytes> R7Decode(const platform::Bytes& data, std::string_view key);
    // At least two bytes, beginning "r7" (the core checks the rest).
    static bool isR7Encode(const platform::Bytes& data);

    // The cipher with the configured constants and default key; nullopt when the constants
    // are missing or unusable.
    static std::optional<R7Cipher> cipher();
    static std::optional<std::string> localKey();
    static std::optional<std::string> serverKey();
};
