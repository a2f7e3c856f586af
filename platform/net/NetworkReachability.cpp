#include "platform/net/NetworkReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kKeepAnswer = std::chrono::minutes(1);
constexpr auto kKeepFailure = std::chrono::seconds(10);
constexpr uint16_t kAnyPort = 9;  // a route is chosen by address; some port is needed to connect

struct Resolved {
    std::vector<sockaddr_storage> addresses;
    Clock::time_point until;
    bool refreshing = false;
};

// The answers so far, by host. Never destroyed: a refresh may still be under way at exit.
struct Answers {
    std::mutex mutex;
    std::map<std::string, Resolved> byHost;  // guarded by mutex
};

Answers& answers() {
    static auto* kept = new Answers;
    return *kept;
}

std::vector<sockaddr_storage> lookUp(const std::string& host) {
    std::vector<sockaddr_storage> addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
        for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
            sockaddr_storage address{};
            std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
            addresses.push_back(address);
        }
        ::freeaddrinfo(list);
    }
    return addresses;
}

void keep(const std::string& host, std::vector<sockaddr_storage> addresses) {
    Answers& kept = answers();
    std::lock_guard lock(kept.mutex);
    if (kept.byHost.size() > 64) kept.byHost.clear();  // hosts come from settings: a handful at most
    const auto until = Clock::now() + (addresses.empty() ? kKeepFailure : kKeepAnswer);
    kept.byHost[host] = {std::move(addresses), until, false};
}

// The host's addresses. Only the first question waits for the resolver: after that the last
// answer is given at once, and a stale one is looked up again on a thread of its own, so that
// a slow or dead name server never holds up the caller (the frame, when it asks).
std::vector<sockaddr_storage> resolve(const std::string& host) {
    Answers& kept = answers();
    {
        std::lock_guard lock(kept.mutex);
        if (const auto it = kept.byHost.find(host); it != kept.byHost.end()) {
            Resolved& known = it->second;
            if (Clock::now() >= known.until && !known.refreshing) {
                try {
                    std::thread([host] { keep(host, lookUp(host)); }).detach();
                    known.refreshing = true;
                } catch (const std::system_error&) {
                    // No thread now: the next question tries again.
                }
            }
            return known.addresses;
        }
    }
    std::vector<sockaddr_storage> addresses = lookUp(host);
    keep(host, addresses);
    return addresses;
}

socklen_t lengthOf(const sockaddr_storage& address) {
    return address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

bool sameAddress(const sockaddr* a, const sockaddr_storage& b) {
    if (a == nullptr || a->sa_family != b.ss_family) return false;
    if (a->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

bool isUnspecified(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr == 0;
    const in6_addr& six = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    return IN6_IS_ADDR_UNSPECIFIED(&six);
}

// The source address the routing table gives for a destination: connecting a datagram
// socket only chooses the route, it sends nothing.
std::optional<sockaddr_storage> sourceAddressFor(sockaddr_storage destination) {
    if (destination.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(destination).sin_port = htons(kAnyPort);
    else
        reinterpret_cast<sockaddr_in6&>(destination).sin6_port = htons(kAnyPort);
    const int fd = ::socket(destination.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<sockaddr_storage> source;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&destination), lengthOf(destination)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && !isUnspecified(local)) {
        source = local;
    }
    ::close(fd);
    return source;
}

std::optional<std::string> interfaceWithAddress(const sockaddr_storage& address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> name;
    for (const ifaddrs* entry = list; entry != nullptr && !name; entry = entry->ifa_next)
        if (entry->ifa_name != nullptr && sameAddress(entry->ifa_addr, address)) name = entry->ifa_name;
    ::freeifaddrs(list);
    return name;
}

}  // namespace

std::optional<std::string> NetworkReachability::routeInterface(const std::string& host) {
    if (host.empty()) return std::nullopt;
    for (const sockaddr_storage& destination : resolve(host)) {
        const std::optional<sockaddr_storage> source = sourceAddressFor(destination);
        if (!source) continue;
        if (std::optional<std::string> name = interfaceWithAddress(*source)) return name;
    }
    return std::nullopt;
}

Reachability NetworkReachability::reachabilityOfInterface(const std::optional<std::string>& interfaceName) {
    if (!interfaceName) return Reachability::NotReachable;
    return interfaceName->starts_with("ww") ? Reachability::ViaWWAN : Reachability::ViaWiFi;
}

Reachability NetworkReachability::reachabilityOfHost(const std::string& host) {
    return reachabilityOfInterface(routeInterface(host));
}

}  // namespace platform
