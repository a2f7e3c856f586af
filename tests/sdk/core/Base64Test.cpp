// Base64: the standard vectors, OpenSSL's encoder as an independent oracle for both ways,
// the line breaks every 64 characters, and the lenient decoder's skipping and last groups.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <random>
#include <string>

#include "sdk/core/KXBase64.h"

namespace {

using platform::Bytes;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// OpenSSL's single-line encoding, broken into lines of 64 characters joined by `newline`.
std::string opensslEncoded(const Bytes& data, const std::string& newline) {
    std::string line(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(line.data()), data.data(),
                                       static_cast<int>(data.size()));
    line.resize(static_cast<size_t>(length));
    std::string text;
    for (size_t at = 0; at < line.size(); at += 64) {
        if (at > 0) text += newline;
        text += line.substr(at, 64);
    }
    return text;
}

TEST(Base64Test, StandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(KXBase64::base64EnecodeStringFromData(bytesOf(plain)), encoded);
        EXPECT_EQ(KXBase64::dataFromBase64String(encoded), bytesOf(plain));
    }
}

TEST(Base64Test, AgreesWithOpenSSLBothWays) {
    std::mt19937 random(20240611);
    for (size_t length = 0; length <= 400; length += (length < 100 ? 1 : 7)) {
        SCOPED_TRACE(length);
        Bytes data(length);
        for (auto& b : data)
            b = static_cast<uint8_t>(random());
        EXPECT_EQ(KXBase64::base64EnecodeStringFromData(data), opensslEncoded(data, "\r\n"));
        EXPECT_EQ(KXBase64::dataFromBase64String(opensslEncoded(data, "\n")), data);
        EXPECT_EQ(KXBase64::dataFromBase64String(opensslEncoded(data, "\r\n")), data);
    }
}

TEST(Base64Test, BreaksLinesOnlyWhenMoreFollows) {
    const std::string exact = KXBase64::base64EnecodeStringFromData(Bytes(48, 0xAB));
    EXPECT_EQ(exact.size(), 64u);
    EXPECT_EQ(exact.find('\r'), std::string::npos);
    const std::string more = KXBase64::base64EnecodeStringFromData(Bytes(49, 0xAB));
    ASSERT_EQ(more.size(), 64u + 2 + 4);
    EXPECT_EQ(more.substr(64, 2), "\r\n");
    EXPECT_EQ(more.substr(68), "==");
}

TEST(Base64Test, DecodingSkipsEverythingOutsideTheAlphabet) {
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"Zm9v\r\n", "foo"},
        {"Zm9v====\n\n", "foo"},
        {" Z m\t9 v ", "foo"},
        {"Zm9v\xC3\xA9YmFy", "foobar"},  // a non-ASCII character among them
        {"Zm9vYg", "foob"},               // last group of two characters: one byte
        {"Zm9vYmE", "fooba"},             // of three: two bytes
        {"Zm9vY", "foo"},                 // of one: nothing
        {"Zg==Zm8=", "f\x06" "f"},         // pads are skipped, so groups run on across them
        {"====", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KXBase64::dataFromBase64String(c.text), bytesOf(c.plain));
    }
}

}  // namespace
