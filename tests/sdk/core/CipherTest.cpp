// The R7 cipher: known blocks worked out by hand from the block layout, round trips over the
// lengths where the key state moves on, every way a block is refused, and the SDK's front,
// whose keys and constants come from the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Settings.h"
#include "sdk/core/KXR7Util.h"
#include "sdk/core/R7Cipher.h"
#include "tests/sdk/SdkTestSupport.h"

namespace {

using platform::Bytes;

// Every R7CipherTest encodes and decodes through this one instance: the four constants feed the
// block, and "Test-Default-Key" is what it falls back to when the key pointer is null, as the
// calls with nullptr below rely on.
const R7Cipher kCipher({0x11, 0x22, 0x33, 0x44}, std::string("Test-Default-Key"));
// Sixteen characters. A five-character key is refused with kBadKey, and changing only the case of
// the last character makes the check fail.
constexpr std::string_view kKey = "0123456789abcdef";

// Reads two hex digits every three characters, so pairs must be separated by exactly one
// character. For "72 37" (size 5), i=0 reads "72", i=3 passes 4 < 5 and reads "37", and i=6 stops.
// A lone trailing digit is ignored.
Bytes fromHex(std::string_view hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// The seed is fixed and the type is always 5, so the output is deterministic. The buffer is
// exactly payload plus kOverhead, and the capacity written back must equal it. For "A" that gives
// the 11-byte known block.
Bytes encodeWithSeed(std::string_view payload, uint32_t seed, std::string_view key = kKey) {
    Bytes block(payload.size() + R7Cipher::kOverhead);
    size_t capacity = block.size();
    EXPECT_EQ(kCipher.encodeWithSeed(seed, 5, &key, reinterpret_cast<const uint8_t*>(payload.data()),
                                     payload.size(), block.data(), capacity),
              R7Cipher::kOk);
    EXPECT_EQ(capacity, block.size());
    return block;
}

// The output is sized by decodedLength. It is trimmed to the capacity written back only on kOk,
// and on any other code it keeps that size, still zeroed.
int decode(const Bytes& block, Bytes& out, std::string_view key = kKey) {
    out.assign(R7Cipher::decodedLength(block.size()), 0);
    size_t capacity = out.size();
    const int code = kCipher.decode(&key, block.data(), block.size(), out.data(), capacity);
    if (code == R7Cipher::kOk) out.resize(capacity);
    return code;
}

TEST(R7CipherTest, KnownBlocks) {
    // Key "0123456789abcdef", constants 11 22 33 44, seed 01020304. The empty payload's check
    // bytes are key bytes 0 and 1; "123456789" moves the state twice, its ninth byte through
    // state byte 0 after two steps (0x30 + 2 × (0x38 + 0x01) = 0xA2; '9' ^ 0xA2 = 0x9B).
    const struct {
        std::string_view payload;
        std::string_view block;
    } cases[] = {
        {"", "72 37 30 05 01 02 03 04 30 31"},
        {"A", "72 37 30 05 01 02 03 04 28 28 2d"},
        {"123456789", "72 37 30 05 01 02 03 04 58 5e a5 ad 9c 8b e6 dd 9b 93 96"},
        {"0123456789abcdef!",
         "72 37 30 05 01 02 03 04 59 5d a4 aa 9d 88 e7 d2 9a 9e 9b 9d 7d 21 09 f5 fa fc c5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.payload));
        // Each case is checked both ways, and decoding parses the expected hex rather than reusing
        // the encoded block. A wrong encoder therefore cannot hide a correct decoder, or the other
        // way round.
        const Bytes block = encodeWithSeed(c.payload, 0x01020304);
        EXPECT_EQ(block, fromHex(c.block));
        Bytes plain;
        ASSERT_EQ(decode(fromHex(c.block), plain), R7Cipher::kOk);
        EXPECT_EQ(std::string(plain.begin(), plain.end()), c.payload);
    }
}

// Pass n encodes an n-byte payload, from 0 to 40 bytes, with a different seed each time. That
// covers the lengths where the key state steps on.
TEST(R7CipherTest, RoundTripsAcrossStateSteps) {
    std::string payload;
    for (size_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const Bytes block = encodeWithSeed(payload, 0xA5C3F00Fu + static_cast<uint32_t>(n));
        Bytes plain;
        ASSERT_EQ(decode(block, plain), R7Cipher::kOk);
        EXPECT_EQ(std::string(plain.begin(), plain.end()), payload);
        // The byte is appended after the checks, so the first pass covers the empty payload.
        payload += static_cast<char>(n * 37 + 11);
    }
}

TEST(R7CipherTest, AnyChangedPayloadOrCheckByteFailsTheCheck) {
    const Bytes block = encodeWithSeed("a payload of some length", 77);
    // Starts at index 8 to skip the header: the known blocks show the seed 01020304 in bytes 4 to
    // 7. Every later byte, payload or check, must trip kCheckFailed when its low bit is flipped.
    for (size_t at = 8; at < block.size(); ++at) {
        Bytes damaged = block;
        damaged[at] ^= 0x01;
        Bytes plain;
        EXPECT_EQ(decode(damaged, plain), R7Cipher::kCheckFailed) << "byte " << at;
    }
    Bytes plain;
    EXPECT_EQ(decode(block, plain, "0123456789abcdeF"), R7Cipher::kCheckFailed) << "another key";
}

TEST(R7CipherTest, RefusesBadArgumentsWithTheirCodes) {
    const Bytes block = encodeWithSeed("abc", 1);
    Bytes out(64);
    size_t capacity = 0;
    std::string_view shortKey = "short";
    const uint8_t payload[3] = {1, 2, 3};

    // Encoding: type, capacity, payload, key, in that order.
    capacity = 64;
    // A type of 256 does not fit in the block's type byte, so it is refused before anything else
    // is looked at.
    EXPECT_EQ(kCipher.encode(256, &shortKey, nullptr, 3, out.data(), capacity), R7Cipher::kBadTypeOrBlock);
    capacity = 12;
    // Capacity 12 is one short of the 3 + kOverhead = 13 the block needs. This is refused before
    // the null payload is noticed.
    EXPECT_EQ(kCipher.encode(5, &shortKey, nullptr, 3, out.data(), capacity), R7Cipher::kNoRoom);
    capacity = 64;
    // A null payload with a non-zero length.
    EXPECT_EQ(kCipher.encode(5, &shortKey, nullptr, 3, out.data(), capacity), R7Cipher::kNoPayload);
    EXPECT_EQ(kCipher.encode(5, &shortKey, payload, 3, out.data(), capacity), R7Cipher::kBadKey);
    EXPECT_EQ(capacity, 64u) << "untouched on failure";
    // A null key pointer means the constructor's default key is used.
    EXPECT_EQ(kCipher.encode(5, nullptr, payload, 3, out.data(), capacity), R7Cipher::kOk) << "default key";
    EXPECT_EQ(capacity, 13u);

    // Decoding: length and magic, capacity, key, then the check.
    Bytes nine(block.begin(), block.begin() + 9);
    capacity = 64;
    // Nine bytes is one short of the 10 bytes that the empty payload's block takes.
    EXPECT_EQ(kCipher.decode(&kKey, nine.data(), nine.size(), out.data(), capacity), R7Cipher::kBadTypeOrBlock);
    Bytes badMagic = block;
    badMagic[2] = '1';
    EXPECT_EQ(kCipher.decode(&kKey, badMagic.data(), badMagic.size(), out.data(), capacity),
              R7Cipher::kBadTypeOrBlock);
    capacity = 2;
    // Room for 2 bytes, but the block holds 3.
    EXPECT_EQ(kCipher.decode(&kKey, block.data(), block.size(), out.data(), capacity), R7Cipher::kNoRoom);
    capacity = 64;
    EXPECT_EQ(kCipher.decode(&shortKey, block.data(), block.size(), out.data(), capacity), R7Cipher::kBadKey);
    // With a null key pointer the default key is used. It passes the key test but not the check,
    // since the block was made with kKey.
    EXPECT_EQ(kCipher.decode(nullptr, block.data(), block.size(), out.data(), capacity), R7Cipher::kCheckFailed)
        << "the default key is not the key it was made with";

    // With no default key, a null key pointer has nothing to fall back on.
    const R7Cipher noDefault({1, 2, 3, 4}, std::nullopt);
    capacity = 64;
    EXPECT_EQ(noDefault.encode(5, nullptr, payload, 3, out.data(), capacity), R7Cipher::kBadKey);
}

// The SdkTest base supplies the `console` whose lines the tests below inspect.
class R7UtilTest : public sdktest::SdkTest {};

TEST_F(R7UtilTest, BlocksOfTheSameTextDifferEvenWhenMadeAtOnce) {
    std::vector<Bytes> blocks;
    for (int i = 0; i < 50; ++i) {
        // Fifty blocks of the same text are made back to back, and each must differ from every
        // earlier one, so the seed must change even between immediate calls. Byte 3 carries type
        // 5, as with the core's encode.
        const std::optional<Bytes> block = KXR7Util::R7EncodeUTF8("密码 password");
        ASSERT_TRUE(block);
        EXPECT_EQ((*block)[3], 5);
        for (const Bytes& earlier : blocks)
            ASSERT_NE(*block, earlier);
        blocks.push_back(*block);
        const std::optional<Bytes> plain = KXR7Util::R7DecodeLocal(*block);
        ASSERT_TRUE(plain);
        EXPECT_EQ(std::string(plain->begin(), plain->end()), "密码 password");
    }
    // A block made for local decoding does not decode with the server key.
    EXPECT_FALSE(KXR7Util::R7DecodeServer(blocks.front())) << "the server key is another key";
}

TEST_F(R7UtilTest, RefusesWhatIsNotABlockBeforeTheCore) {
    const Bytes good = *KXR7Util::R7EncodeUTF8("x");
    Bytes badMagic = good;
    badMagic[2] = '9';
    const struct {
        const char* what;
        Bytes data;
        bool looksLikeBlock;
    } cases[] = {
        {"empty", {}, false},
        {"one byte", {'r'}, false},
        {"not r7", {'r', '8', '0', 5, 0, 0, 0, 0, 0, 0}, false},
        {"r7 and too short", {'r', '7', '0', 5, 0, 0, 0, 0, 0}, true},
        {"r7 with a bad third byte", badMagic, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases show that isR7Encode looks only at the leading "r7": a block that is too
        // short, or has a bad third byte, still looks like one. Decoding refuses all of them.
        EXPECT_EQ(KXR7Util::isR7Encode(c.data), c.looksLikeBlock);
        EXPECT_FALSE(KXR7Util::R7DecodeLocal(c.data));
    }
}

TEST_F(R7UtilTest, WithoutKeysEverythingFailsAndTheGapIsReportedOnce) {
    // With empty settings there are no keys or constants, so every call below fails.
    platform::ScopedSettings none(nlohmann::json::object());
    EXPECT_FALSE(KXR7Util::R7EncodeUTF8("a"));
    EXPECT_FALSE(KXR7Util::R7EncodeUTF8("b"));
    EXPECT_FALSE(KXR7Util::R7DecodeServer(Bytes{'r', '7', '0', 5, 0, 0, 0, 0, 0, 0}));
    int constantsReports = 0;
    for (const std::string& line : console.lines())
        constantsReports += line.find("sdk.cipher.constants") != std::string::npos;
    // Three failing calls, but the missing constants show up on exactly one console line.
    EXPECT_EQ(constantsReports, 1);

    platform::ScopedSettings badConstants(nlohmann::json::parse(
        R"({"sdk":{"cipher":{"localKey":"0123456789abcdef","constants":[1,2,300,4]}}})"));
    // Clears the once-only reporting so that the bad constants are reported on this call.
    sdk::resetSettingReportsForTesting();
    EXPECT_FALSE(KXR7Util::R7EncodeUTF8("a"));
    EXPECT_TRUE(console.contains("is not four numbers"));
    // No console line may contain the local key from the settings.
    for (const std::string& line : console.lines())
        EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << "a key reached the console";
}

}  // namespace
