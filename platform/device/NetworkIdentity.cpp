/*
 * Lists the machine's link-level addresses with getifaddrs and picks one 6-byte address as the
 * device address. listInterfaces keeps only AF_PACKET entries, the ones that carry a hardware
 * address. hardwareAddress first looks for the preferred name, then falls back to the non-loopback
 * interface with a non-zero address whose name sorts first. deviceAddress joins these with the
 * setting, and addressText formats the result.
 */
#include "platform/device/NetworkIdentity.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/foundation/Settings.h"

namespace platform {

namespace {

bool usable(const NetworkInterfaceInfo& info) {
    // Six bytes, not all zero: a loopback interface's all-zero address never qualifies.
    return info.hardwareAddress.size() == 6 &&
           std::any_of(info.hardwareAddress.begin(), info.hardwareAddress.end(),
                       [](uint8_t b) { return b != 0; });
}

NetworkIdentity::Address addressOf(const NetworkInterfaceInfo& info) {
    NetworkIdentity::Address address{};
    // Callers have checked that there are exactly six bytes.
    std::copy_n(info.hardwareAddress.begin(), 6, address.begin());
    return address;
}

}  // namespace

std::vector<NetworkInterfaceInfo> NetworkIdentity::listInterfaces() {
    std::vector<NetworkInterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Entries of other families, such as the IPv4 and IPv6 ones that repeat a name, are
        // skipped, as are entries with no address or name.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Clamps the reported length to the 8-byte sll_addr array.
        const size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
        out.push_back({entry->ifa_name, std::vector<uint8_t>(link->sll_addr, link->sll_addr + length),
                       (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    ::freeifaddrs(list);
    return out;
}

std::string NetworkIdentity::preferredInterface() {
    return Settings::current()->getString("device.networkInterface", kDefaultInterface);
}

std::optional<NetworkIdentity::Address> NetworkIdentity::hardwareAddress(
    const std::string& preferred, const std::vector<NetworkInterfaceInfo>& interfaces) {
    for (const NetworkInterfaceInfo& info : interfaces)
        if (info.name == preferred && info.hardwareAddress.size() == 6) return addressOf(info);
    const NetworkInterfaceInfo* standIn = nullptr;
    for (const NetworkInterfaceInfo& info : interfaces) {
        if (info.loopback || !usable(info)) continue;
        // Choosing the smallest name, such as "eth0" before "wlan0", makes the result independent
        // of the list's order.
        if (!standIn || info.name < standIn->name) standIn = &info;
    }
    if (standIn) return addressOf(*standIn);
    return std::nullopt;
}

std::optional<NetworkIdentity::Address> NetworkIdentity::deviceAddress() {
    return hardwareAddress(preferredInterface(), listInterfaces());
}

std::string NetworkIdentity::addressText(const Address& address, std::string_view separator) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < address.size(); ++i) {
        if (i > 0) text += separator;
        // The high half of the byte comes first, then the low half: 0x0A gives "0A".
        text += kDigits[address[i] >> 4];
        text += kDigits[address[i] & 15];
    }
    return text;
}

}  // namespace platform
