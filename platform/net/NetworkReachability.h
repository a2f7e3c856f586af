// Whether a host can be reached now, and over which kind of network, as the system would
// route a packet to it; nothing is sent to the host. A host name is resolved first (the
// answer is kept for a minute, a failure for ten seconds, and only the first question waits
// for the resolver: a stale answer is given while it is looked up again beside); then
// the routing table picks the interface and the source address. No address for the host,
// no route or no address of our own on that route: not reachable. A route through a
// cellular modem's interface (names starting "ww", as "wwan0" or "wwp0s20u4") is over the
// mobile network; every other one counts as Wi-Fi.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class Reachability { NotReachable, ViaWiFi, ViaWWAN };

class NetworkReachability {
  public:
    static Reachability reachabilityOfHost(const std::string& host);

    // The interface the system routes to the host through; nullopt when not reachable.
    static std::optional<std::string> routeInterface(const std::string& host);
    // The kind of network behind an interface (nullopt: none).
    static Reachability reachabilityOfInterface(const std::optional<std::string>& interfaceName);
};

}  // namespace platform
