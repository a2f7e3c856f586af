// Writes the SDK's packaged parameter file ("KXGameConfig.ini"): one line per "key=value",
// each the Base64 text (no line breaks) of an R7 block made with the local key and the
// configured mixing constants, lines joined by "\n".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace packparams {

struct CipherSettings {
    std::string localKey;             // 16 characters
    std::array<uint8_t, 4> constants{};

    // From a settings document's "sdk.cipher"; nullopt with a reason when unusable.
    static std::optional<CipherSettings> fromSettings(const nlohmann::json& root, std::string& why);
};

// The file's text for the "key=value" lines, in order; nullopt when a line cannot be enciphered.
std::optional<std::string> packagedParamsText(const std::vector<std::string>& lines, const CipherSettings& cipher);

}  // namespace packparams
