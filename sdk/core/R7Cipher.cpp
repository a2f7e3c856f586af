/*
 * Implements the R7 block routines. encode and decode check their arguments in a fixed order, pick
 * the key through chooseKey and share applyKeystream, which XORs the bytes with an 8-byte state
 * that stepState advances before each group of eight. Encoding writes the magic, type and seed,
 * then appends two check bytes. Decoding recomputes the check bytes from the deciphered bytes and
 * compares them with the block's last two bytes.
 */
#include "sdk/core/R7Cipher.h"

#include <atomic>
#include <chrono>
#include <cstring>

R7Cipher::R7Cipher(std::array<uint8_t, 4> constants, std::optional<std::string> defaultKey)
    : constants_(constants), defaultKey_(std::move(defaultKey)) {}

uint32_t R7Cipher::nextSeed() {
    static std::atomic<uint32_t> counter{0};
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // A day has 86,400,000,000 microseconds, more than a uint32_t holds, so the cast keeps the
    // value modulo 2^32.
    const uint32_t dayMicros = static_cast<uint32_t>(micros % 86'400'000'000LL);
    // Relaxed order is enough: the counter only has to give each call a different count and orders
    // nothing else.
    const uint32_t count = counter.fetch_add(1, std::memory_order_relaxed);
    return dayMicros * 2654435761u + count * 0x9E3779B9u + (dayMicros >> 16);
}

const std::string_view* R7Cipher::chooseKey(const std::string_view* key, std::string_view& holder) const {
    // A null key means the default key. It is viewed through the caller's holder, so a pointer to
    // that view can be returned while the text stays in defaultKey_.
    if (key == nullptr) {
        if (!defaultKey_) return nullptr;
        holder = *defaultKey_;
        key = &holder;
    }
    // Any other length is refused, the default key included; e.g. a 15-byte key gives null and
    // then kBadKey.
    return key->size() == kKeyLength ? key : nullptr;
}

void R7Cipher::stepState(uint8_t state[8], const uint8_t addends[8], const uint8_t seed[4]) const {
    // The sums wrap as uint8_t. The lower four state bytes take the addends and seed, the upper
    // four take the same seed bytes plus the constants.
    for (int k = 0; k < 4; ++k)
        state[k] = static_cast<uint8_t>(state[k] + addends[k] + seed[k]);
    for (int k = 4; k < 8; ++k)
        state[k] = static_cast<uint8_t>(state[k] + addends[k] + seed[k - 4] + constants_[k - 4]);
}

R7Cipher::Checks R7Cipher::applyKeystream(std::string_view key, const uint8_t seed[4], const uint8_t* in, size_t n,
                                           uint8_t* out, bool deciphering) const {
    uint8_t state[8], addends[8];
    // The state and addends are copies, so the key is never changed and each call starts again
    // from the key.
    std::memcpy(state, key.data(), 8);
    std::memcpy(addends, key.data() + 8, 8);
    uint8_t plainXor = 0;
    for (size_t i = 0; i < n; ++i) {
        // The state steps before bytes 0, 8, 16 and so on, so even the first byte is XORed with a
        // stepped state, never the raw key bytes.
        if (i % 8 == 0) stepState(state, addends, seed);
        out[i] = in[i] ^ state[i % 8];
        // The check is taken over the plain bytes in both directions, so encoding and decoding
        // compute the same value.
        plainXor ^= deciphering ? out[i] : in[i];
    }
    // Mixing in the final state makes the checks depend on the key and seed as well as on the
    // payload.
    return {static_cast<uint8_t>(plainXor ^ state[0]), static_cast<uint8_t>(plainXor ^ state[1])};
}

int R7Cipher::encode(uint32_t type, const std::string_view* key, const uint8_t* payload, size_t n,
                     uint8_t* out, size_t& capacity) const {
    return encodeWithSeed(nextSeed(), type, key, payload, n, out, capacity);
}

int R7Cipher::encodeWithSeed(uint32_t seed, uint32_t type, const std::string_view* key,
                             const uint8_t* payload, size_t n, uint8_t* out, size_t& capacity) const {
    // The checks run in this order: a bad type is reported before a small buffer, and a missing
    // payload before a bad key.
    if (type >= 256) return kBadTypeOrBlock;
    // out must hold n + 10 bytes; e.g. a 6-byte payload needs 16.
    if (out == nullptr || capacity < encodedLength(n)) return kNoRoom;
    if (payload == nullptr) return kNoPayload;
    std::string_view holder;
    const std::string_view* chosen = chooseKey(key, holder);
    if (chosen == nullptr) return kBadKey;

    // Most significant byte first; e.g. seed 0x01020304 is written as 01 02 03 04 at bytes 4 to 7,
    // and the same array feeds the keystream.
    const uint8_t seedBytes[4] = {static_cast<uint8_t>(seed >> 24), static_cast<uint8_t>(seed >> 16),
                                  static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed)};
    out[0] = 'r';
    out[1] = '7';
    out[2] = '0';
    out[3] = static_cast<uint8_t>(type);
    std::memcpy(out + 4, seedBytes, 4);
    const Checks checks = applyKeystream(*chosen, seedBytes, payload, n, out + 8, false);
    // The check bytes follow the payload; for n = 6 they are bytes 14 and 15, the block's last
    // two.
    out[8 + n] = checks.first;
    out[9 + n] = checks.second;
    capacity = encodedLength(n);
    return kOk;
}

int R7Cipher::decode(const std::string_view* key, const uint8_t* block, size_t m, uint8_t* out,
                     size_t& capacity) const {
    // Any block of at least 10 bytes that starts with the magic is accepted; the type byte at
    // offset 3 is not read.
    if (block == nullptr || m < kOverhead || block[0] != 'r' || block[1] != '7' || block[2] != '0') {
        return kBadTypeOrBlock;
    }
    const size_t n = decodedLength(m);
    // An empty payload (m = 10) needs no output buffer.
    if ((out == nullptr && n > 0) || capacity < n) return kNoRoom;
    std::string_view holder;
    const std::string_view* chosen = chooseKey(key, holder);
    if (chosen == nullptr) return kBadKey;

    // The seed is read from the block at offset 4 and the payload from offset 8.
    const Checks checks = applyKeystream(*chosen, block + 4, block + 8, n, out, true);
    // On a mismatch out already holds the deciphered bytes, but capacity is left unchanged.
    if (block[m - 2] != checks.first || block[m - 1] != checks.second) return kCheckFailed;
    capacity = n;
    return kOk;
}
