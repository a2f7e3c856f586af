// The R7 cipher's core routines on byte buffers. A block is the enciphered form of n payload
// bytes and n + 10 bytes long: the magic "r70", a type byte, a 32-bit seed (most significant
// byte first), the payload XOR a running key state, and two check bytes (the XOR of the plain
// payload, XOR state bytes 0 and 1).
//
// A key is 16 bytes: bytes 0-7 are the initial state, bytes 8-15 the addends. Before every
// eighth payload byte (from the first) the state moves on by the addends, the seed bytes
// and, for its upper four bytes, four fixed mixing constants. The constants and the default
// key (used when a routine is given no key) are settings, the same wherever blocks are made
// and read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class R7Cipher {
  public:
    static constexpr size_t kOverhead = 10;
    static constexpr size_t kKeyLength = 16;

    // Result codes.
    static constexpr int kOk = 0;
    static constexpr int kBadTypeOrBlock = -1;  // encode: type 256 or more; decode: short or no magic
    static constexpr int kNoRoom = -2;          // output capacity too small
    static constexpr int kNoPayload = -3;       // encode: no payload buffer
    static constexpr int kCheckFailed = -4;     // decode: check bytes do not match
    static constexpr int kBadKey = -5;          // key length is not 16 (or no key at all)

    R7Cipher(std::array<uint8_t, 4> constants, std::optional<std::string> defaultKey);

    static size_t encodedLength(size_t payloadLength) { return payloadLength + kOverhead; }
    static size_t decodedLength(size_t blockLength) {
        return blockLength < kOverhead ? 0 : blockLength - kOverhead;
    }

    // Enciphers n payload bytes into out; on success sets capacity to n + 10. A null key
    // takes the default key.
    int encode(uint32_t type, const std::string_view* key, const uint8_t* payload, size_t n, uint8_t* out,
               size_t& capacity) const;
    // The same with a given seed (known-answer tests).
    int encodeWithSeed(uint32_t seed, uint32_t type, const std::string_view* key, const uint8_t* payload,
                       size_t n, uint8_t* out, size_t& capacity) const;
    // Deciphers an m-byte block into out; on success sets capacity to m - 10. Never reads
    // past m bytes.
    int decode(const std::string_view* key, const uint8_t* block, size_t m, uint8_t* out,
               size_t& capacity) const;

    // A seed from the time of day in microseconds mixed with a process-wide counter, so
    // that two blocks made in the same microsecond still differ.
    static uint32_t nextSeed();

  private:
    // The key to use, or null when there is none of 16 bytes.
    const std::string_view* chooseKey(const std::string_view* key, std::string_view& holder) const;
    void stepState(uint8_t state[8], const uint8_t addends[8], const uint8_t seed[4]) const;
    // The two check bytes.
    using Checks = std::pair<uint8_t, uint8_t>;
    // XORs n bytes with the running state of the key and seed into out; the check bytes
    // come from the plain side (the input when enciphering, the output when deciphering).
    Checks applyKeystream(std::string_view key, const uint8_t seed[4], const uint8_t* in, size_t n, uint8_t* out,
                          bool deciphering) const;

    std::array<uint8_t, 4> constants_;
    std::optional<std::string> defaultKey_;
};
