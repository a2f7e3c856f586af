// The device's network identity (which interface stands for the device) and the bundle's
// information file.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/device/BundleInfo.h"
#include "platform/device/NetworkIdentity.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "tests/platform/foundation/HostileFiles.h"
#include "tests/platform/foundation/TempDir.h"

namespace {

using platform::NetworkIdentity;
using platform::NetworkInterfaceInfo;

// hardwareAddress takes the preferred interface when it has a usable address. Otherwise it takes
// the first remaining interface by name, not by list order, skipping any marked loopback, any with
// an empty address and any whose six bytes are all zero. In the second case eth1 is listed before
// eth0, yet eth0 wins because "eth0" sorts first.
TEST(NetworkIdentity, ThePreferredInterfaceElseTheFirstRealOneByName) {
    // a and b differ only in their first byte, so the expected address shows which interface was
    // chosen.
    const std::vector<uint8_t> a{0xAA, 1, 2, 3, 4, 5}, b{0xBB, 1, 2, 3, 4, 5}, zero(6, 0);
    // The third field marks loopback. fakeLoop has a real address but that mark, so the mark, not
    // the name "lo", is what excludes it. tun has an empty address.
    const NetworkInterfaceInfo lo{"lo", zero, true}, eth1{"eth1", b}, eth0{"eth0", a}, tun{"tun0", {}},
        blank{"dummy0", zero}, fakeLoop{"a-loop", a, true};
    struct Case {
        const char* name;
        std::string preferred;
        std::vector<NetworkInterfaceInfo> interfaces;
        // std::nullopt when no interface qualifies.
        std::optional<NetworkIdentity::Address> expected;
    } cases[] = {
        {"the preferred one", "eth1", {lo, eth0, eth1}, NetworkIdentity::Address{0xBB, 1, 2, 3, 4, 5}},
        {"missing: first by name", "en0", {lo, eth1, eth0}, NetworkIdentity::Address{0xAA, 1, 2, 3, 4, 5}},
        {"no loopback, no blank or short address",
         "en0",
         {lo, tun, blank, fakeLoop, eth1},
         NetworkIdentity::Address{0xBB, 1, 2, 3, 4, 5}},
        {"preferred without an address", "tun0", {tun, eth1}, NetworkIdentity::Address{0xBB, 1, 2, 3, 4, 5}},
        {"nothing real", "en0", {lo, tun, blank}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NetworkIdentity::hardwareAddress(c.preferred, c.interfaces), c.expected) << c.name;
}

// With no setting the preferred interface is "en0"; the device.networkInterface setting replaces
// it.
TEST(NetworkIdentity, TheSettingNamesTheInterface) {
    EXPECT_EQ(NetworkIdentity::preferredInterface(), "en0");
    platform::ScopedSettings settings(nlohmann::json{{"device", {{"networkInterface", "wlan0"}}}});
    EXPECT_EQ(NetworkIdentity::preferredInterface(), "wlan0");
    // This machine's own list reads without failing; loopback, where listed, is marked.
    for (const NetworkInterfaceInfo& info : NetworkIdentity::listInterfaces()) {
        // The list comes from the real machine, so its contents can't be fixed in advance; only
        // the loopback mark of an interface named "lo" is checked.
        if (info.name == "lo") {
            EXPECT_TRUE(info.loopback);
        }
    }
}

// Each byte becomes two upper-case hex digits, with the separator between pairs and none at the
// ends. An empty separator gives twelve digits in a row, and an empty Address prints as six zero
// bytes.
TEST(NetworkIdentity, TheAddressReadsAsUpperCasePairsWithTheSeparatorBetween) {
    const NetworkIdentity::Address address = {0x0a, 0x1b, 0x2c, 0x3d, 0xe4, 0xff};
    EXPECT_EQ(NetworkIdentity::addressText(address, ":"), "0A:1B:2C:3D:E4:FF");
    EXPECT_EQ(NetworkIdentity::addressText(address, ""), "0A1B2C3DE4FF");
    EXPECT_EQ(NetworkIdentity::addressText({}, "-"), "00-00-00-00-00-00");
}

// stringValue reads Info.plist from the given folder and returns a value only when the key sits in
// the top dictionary and its value is a string element.
TEST(BundleInfo, ReadsStringsOfTheTopDictionary) {
    testing_support::TempDir bundle;
    // std::ofstream truncates by default, so each write replaces the whole file.
    auto write = [&](const std::string& text) { std::ofstream(bundle / "Info.plist") << text; };
    EXPECT_EQ(platform::BundleInfo::stringValue(bundle.path(), "CFBundleIdentifier"), std::nullopt)
        << "no file";

    // The nested dictionary repeats CFBundleIdentifier with "wrong", which proves that nested keys
    // are not searched. The non-ASCII name checks that UTF-8 text comes back unchanged.
    write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleVersion</key><integer>3</integer>
  <key>Nested</key><dict><key>CFBundleIdentifier</key><string>wrong</string></dict>
  <key>CFBundleIdentifier</key><string>com.example.game</string>
  <key>CFBundleName</key><string>游戏</string>
</dict></plist>)");
    EXPECT_EQ(platform::BundleInfo::stringValue(bundle.path(), "CFBundleIdentifier"), "com.example.game");
    EXPECT_EQ(platform::BundleInfo::stringValue(bundle.path(), "CFBundleName"), "游戏");
    EXPECT_EQ(platform::BundleInfo::stringValue(bundle.path(), "CFBundleVersion"), std::nullopt)
        << "not a string";
    EXPECT_EQ(platform::BundleInfo::stringValue(bundle.path(), "Missing"), std::nullopt);

    // An empty file, a cut-off document, a dict with no plist root and binary bytes each give
    // std::nullopt rather than a failure.
    for (const char* damaged :
         {"", "<plist><dict><key>CFBundleIdentifier</key>", "<dict/>", "\x01\x02binary"}) {
        write(damaged);
        EXPECT_EQ(platform::BundleInfo::stringValue(bundle.path(), "CFBundleIdentifier"), std::nullopt)
            << damaged;
    }

    // A FIFO in the file's place is refused at once, with one line naming it.
    std::filesystem::remove(bundle / "Info.plist");
    // Opening a FIFO for reading blocks until a writer appears, so a reader that doesn't check the
    // file type would hang here.
    ASSERT_TRUE(testing_support::makeFifo(bundle / "Info.plist"));
    platform::ConsoleCapture console;
    // Starting from "stale" proves that stringValue really returned std::nullopt, rather than the
    // lambda never assigning.
    std::optional<std::string> identifier = "stale";
    // endsUnblocked returns false if the read hung and had to be released by opening the FIFO for
    // writing.
    ASSERT_TRUE(testing_support::endsUnblocked(bundle.path(), [&] {
        identifier = platform::BundleInfo::stringValue(bundle.path(), "CFBundleIdentifier");
    }));
    EXPECT_EQ(identifier, std::nullopt);
    EXPECT_TRUE(console.contains((bundle / "Info.plist").string() + ": not a regular file"));
}

}  // namespace
