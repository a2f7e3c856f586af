/*
 * Decodes standard-alphabet base64 by hand, skipping every byte outside the alphabet, and encodes
 * through the platform encoder with line breaks. A table built at compile time maps each byte to
 * its 6-bit value or to the skip marker.
 */
#include "sdk/core/KXBase64.h"

#include <array>

#include "platform/foundation/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kSkip = 0xFF;

constexpr std::array<uint8_t, 256> makeDecodeTable() {
    std::array<uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kSkip;
    for (uint8_t i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<uint8_t, 256> kDecode = makeDecodeTable();

}  // namespace

platform::Bytes KXBase64::dataFromBase64String(std::string_view text) {
    platform::Bytes out;
    // Upper bound: every 4 characters give at most 3 bytes, rounded up; skipped characters only
    // make it generous.
    out.reserve((text.size() + 3) / 4 * 3);
    uint32_t group = 0;
    int count = 0;
    for (const char c : text) {
        const uint8_t value = kDecode[static_cast<uint8_t>(c)];
        if (value == kSkip) continue;
        group = group << 6 | value;
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // A trailing group of 3 holds 18 bits, where the top 16 are two bytes and the low 2 are
    // padding; a group of 2 holds 12 bits, and the top 8 are one byte.
    if (count == 3) {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
    } else if (count == 2) {
        out.push_back(static_cast<uint8_t>(group >> 4));
    }
    return out;
}

std::string KXBase64::base64EnecodeStringFromData(const platform::Bytes& data) {
    return platform::base64Encode(data.data(), data.size(), true);
}
