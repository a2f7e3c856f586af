/*
 * Builds an R7 cipher from the settings on each call and wraps its encode and decode with the
 * right key, sizing the output buffer from the cipher's length helpers and trimming it to what was
 * written.
 */
#include "sdk/core/KXR7Util.h"

#include "platform/foundation/Settings.h"
#include "sdk/core/SdkSettings.h"

namespace {

constexpr const char* kLocalKey = "sdk.cipher.localKey";
constexpr const char* kServerKey = "sdk.cipher.serverKey";
constexpr const char* kDefaultKey = "sdk.cipher.defaultKey";
constexpr const char* kConstants = "sdk.cipher.constants";

}  // namespace

std::optional<R7Cipher> KXR7Util::cipher() {
    // Settings are read again on every call, so each encode or decode sees the current constants.
    const std::optional<nlohmann::json> constants = sdk::requiredJsonSetting(kConstants);
    if (!constants) return std::nullopt;
    std::array<uint8_t, 4> values{};
    // Every element must be an integer from 0 to 255; for example [1, 2, 3, 300], or only three
    // numbers, makes the whole setting unusable.
    bool usable = constants->is_array() && constants->size() == values.size();
    for (size_t i = 0; usable && i < values.size(); ++i) {
        const nlohmann::json& c = (*constants)[i];
        usable = c.is_number_integer() && c.get<int64_t>() >= 0 && c.get<int64_t>() <= 255;
        if (usable) values[i] = static_cast<uint8_t>(c.get<int64_t>());
    }
    if (!usable) {
        sdk::reportUnusableSetting(kConstants, "is not four numbers from 0 to 255");
        return std::nullopt;
    }
    // The default key is optional: no caller relies on it.
    const nlohmann::json* defaultKey = platform::Settings::current()->find(kDefaultKey);
    std::optional<std::string> fallback;
    if (defaultKey != nullptr && defaultKey->is_string()) fallback = defaultKey->get<std::string>();
    return R7Cipher(values, std::move(fallback));
}

std::optional<std::string> KXR7Util::localKey() {
    return sdk::requiredSetting(kLocalKey);
}

std::optional<std::string> KXR7Util::serverKey() {
    return sdk::requiredSetting(kServerKey);
}

std::optional<platform::Bytes> KXR7Util::R7Encode(const platform::Bytes& data) {
    const std::optional<R7Cipher> r7 = cipher();
    const std::optional<std::string> key = localKey();
    // Both the constants and the local key must be present before anything is enciphered.
    if (!r7 || !key) return std::nullopt;
    platform::Bytes block(R7Cipher::encodedLength(data.size()));
    size_t capacity = block.size();
    const std::string_view keyView = *key;
    static const uint8_t kNothing = 0;
    // Empty data still passes a non-null pointer, with length 0.
    const uint8_t* payload = data.empty() ? &kNothing : data.data();
    // capacity goes in as the buffer size and comes back as the bytes written, which the resize
    // below keeps.
    if (r7->encode(kSdkBlockType, &keyView, payload, data.size(), block.data(), capacity) != R7Cipher::kOk) {
        return std::nullopt;
    }
    block.resize(capacity);
    return block;
}

std::optional<platform::Bytes> KXR7Util::R7EncodeUTF8(std::string_view text) {
    return R7Encode(platform::Bytes(text.begin(), text.end()));
}

std::optional<platform::Bytes> KXR7Util::R7DecodeLocal(const platform::Bytes& data) {
    const std::optional<std::string> key = localKey();
    // A missing key stops decoding before the data is looked at.
    if (!key) return std::nullopt;
    return R7Decode(data, *key);
}

std::optional<platform::Bytes> KXR7Util::R7DecodeServer(const platform::Bytes& data) {
    const std::optional<std::string> key = serverKey();
    if (!key) return std::nullopt;
    return R7Decode(data, *key);
}

std::optional<platform::Bytes> KXR7Util::R7Decode(const platform::Bytes& data, std::string_view key) {
    // The marker check runs before any setting is read, so data not beginning "r7" fails without
    // building the cipher.
    if (data.empty() || !isR7Encode(data)) return std::nullopt;
    const std::optional<R7Cipher> r7 = cipher();
    if (!r7) return std::nullopt;
    platform::Bytes payload(R7Cipher::decodedLength(data.size()));
    size_t capacity = payload.size();
    if (r7->decode(&key, data.data(), data.size(), payload.data(), capacity) != R7Cipher::kOk) {
        return std::nullopt;
    }
    payload.resize(capacity);
    return payload;
}

bool KXR7Util::isR7Encode(const platform::Bytes& data) {
    return data.size() >= 2 && data[0] == 'r' && data[1] == '7';
}
