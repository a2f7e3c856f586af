/*
 * Turns a settings document's cipher section and a list of lines into the packaged parameter text.
 * fromSettings checks "sdk.cipher" step by step, setting why and returning nullopt at the first
 * problem. packagedParamsText builds one R7Cipher from the four constants, enciphers each line
 * with the local key, and joins the Base64 of each block with "\n".
 */
#include "tools/packparams/PackagedParams.h"

#include "platform/foundation/Base64.h"
#include "sdk/core/KXR7Util.h"
#include "sdk/core/R7Cipher.h"

namespace packparams {

std::optional<CipherSettings> CipherSettings::fromSettings(const nlohmann::json& root, std::string& why) {
    const nlohmann::json::json_pointer at("/sdk/cipher");
    // A root that is not an object fails before the pointer lookup, so root[at] is only read once
    // the path is known to exist.
    if (!root.is_object() || !root.contains(at) || !root[at].is_object()) {
        why = "no \"sdk.cipher\" object";
        return std::nullopt;
    }
    const nlohmann::json& cipher = root[at];
    CipherSettings settings;
    if (!cipher.contains("localKey") || !cipher["localKey"].is_string() ||
        cipher["localKey"].get<std::string>().size() != R7Cipher::kKeyLength) {
        why = "\"sdk.cipher.localKey\" is not 16 characters";
        return std::nullopt;
    }
    settings.localKey = cipher["localKey"].get<std::string>();
    // A missing "constants" yields null, which the array check rejects with the same reason as a
    // wrong length.
    const nlohmann::json constants = cipher.value("constants", nlohmann::json());
    if (!constants.is_array() || constants.size() != 4) {
        why = "\"sdk.cipher.constants\" is not four numbers";
        return std::nullopt;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (!constants[i].is_number_integer() || constants[i].get<int64_t>() < 0 || constants[i].get<int64_t>() > 255) {
            why = "\"sdk.cipher.constants\" holds a value outside 0-255";
            return std::nullopt;
        }
        settings.constants[i] = static_cast<uint8_t>(constants[i].get<int64_t>());
    }
    return settings;
}

std::optional<std::string> packagedParamsText(const std::vector<std::string>& lines, const CipherSettings& cipher) {
    const R7Cipher r7(cipher.constants, std::nullopt);
    const std::string_view key = cipher.localKey;
    std::string text;
    for (const std::string& line : lines) {
        std::vector<uint8_t> block(R7Cipher::encodedLength(line.size()));
        size_t capacity = block.size();
        // An empty line still hands encode a valid pointer, with a length of zero.
        static const uint8_t kNothing = 0;
        const uint8_t* payload = line.empty() ? &kNothing : reinterpret_cast<const uint8_t*>(line.data());
        if (r7.encode(KXR7Util::kSdkBlockType, &key, payload, line.size(), block.data(), capacity) != R7Cipher::kOk)
            return std::nullopt;
        // Separators go only between lines, so a single line gives no "\n" and an empty list gives
        // an empty text.
        if (!text.empty()) text += '\n';
        text += platform::base64Encode(block.data(), capacity, false);
    }
    return text;
}

}  // namespace packparams
