// MD5 and SHA-256 digests of bytes and files against the standards' test values, and
// libcrypto loaded only by the first digest.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Md5.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using platform::HexDigits;
using platform::hexOf;

// dlopen with RTLD_NOLOAD only reports whether the library is already loaded. nullptr before the
// first digest and non-null after it show that the digests pull libcrypto in.
TEST(Md5, DigestsOfBytesAndFilesAreTheStandardOnesAndLibcryptoLoadsWithTheFirst) {
    EXPECT_EQ(dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded before any digest";
    struct Case {
        std::string bytes;
        const char* digest;
    };
    const Case cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                          {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                          {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
                          {std::string(100000, 'x'), "d5816f35916d1d9482fb0f1ec201101d"}};
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 8));
        const auto digest = platform::md5Of(c.bytes);
        ASSERT_TRUE(digest);
        EXPECT_EQ(hexOf(*digest, HexDigits::lowerCase), c.digest);
        const auto file = dir / "bytes";
        // trunc makes each case overwrite the previous bytes, so the file digest must equal the
        // in-memory one.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const auto ofFile = platform::md5OfFile(file);
        ASSERT_TRUE(ofFile);
        EXPECT_EQ(*ofFile, *digest);
    }
    // A missing file gives an empty result rather than a digest.
    EXPECT_FALSE(platform::md5OfFile(dir / "missing"));
    EXPECT_NE(dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// hexOf without a casing argument yields the lower-case digits compared here. With Links::follow
// the symlink digests to the target's value; with Links::refuse it gives nothing.
TEST(Digest, Sha256OfAFileIsTheStandardOneAndALinkInItsPlaceIsRefusedWhenAsked) {
    using platform::DigestKind;
    testing_support::TempDir dir;
    const auto file = dir / "bytes";
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x');  // more than one read
    const auto link = dir / "link";
    std::filesystem::create_symlink(file, link);
    const char* kDigest = "d69e68988157833272305aaf21f453c800346e8a3640db6578e260215542e5d4";
    const auto digest = platform::digestOfFile(file, DigestKind::sha256);
    ASSERT_TRUE(digest);
    EXPECT_EQ(hexOf(*digest), kDigest);
    EXPECT_EQ(hexOf(*platform::digestOf("abc", DigestKind::sha256)),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const auto throughLink = platform::digestOfFile(link, DigestKind::sha256, platform::Links::follow);
    ASSERT_TRUE(throughLink);
    EXPECT_EQ(hexOf(*throughLink), kDigest);
    EXPECT_FALSE(platform::digestOfFile(link, DigestKind::sha256, platform::Links::refuse));
    EXPECT_FALSE(platform::digestOfFile(dir / "missing", DigestKind::sha256));
}

}  // namespace
