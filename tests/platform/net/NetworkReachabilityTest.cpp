// Reachability as the routing table gives it: the interface a host is routed through, and
// the kind of network that interface is.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/net/NetworkReachability.h"

namespace {

using platform::NetworkReachability;
using platform::Reachability;

TEST(NetworkReachability, TheKindOfNetworkFollowsTheInterface) {
    const std::pair<std::optional<std::string>, Reachability> cases[] = {
        {"eth0", Reachability::ViaWiFi},      {"wlan0", Reachability::ViaWiFi},
        {"lo", Reachability::ViaWiFi},        {"wwan0", Reachability::ViaWWAN},
        {"wwp0s20u4", Reachability::ViaWWAN}, {std::nullopt, Reachability::NotReachable},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(NetworkReachability::reachabilityOfInterface(name), expected) << name.value_or("none");
}

TEST(NetworkReachability, AHostIsReachedThroughTheInterfaceItsRouteTakes) {
    EXPECT_EQ(NetworkReachability::routeInterface("127.0.0.1"), "lo");
    EXPECT_EQ(NetworkReachability::routeInterface("localhost"), "lo");
    EXPECT_EQ(NetworkReachability::reachabilityOfHost("127.0.0.1"), Reachability::ViaWiFi);
    // No host, a name without an address, an address with no route from here.
    for (const char* host : {"", "nowhere.invalid", "fe80::1"})
        EXPECT_EQ(NetworkReachability::reachabilityOfHost(host), Reachability::NotReachable) << host;
}

}  // namespace
