// The device's network identity: the hardware address of one network interface, which
// the game sends as its device id. The setting "device.networkInterface" names the
// interface (default "en0", as the phone calls its own); when no such interface with a
// 6-byte address exists, the first other one that is not loopback and has a non-zero
// 6-byte address, in name order, stands in. The interface list can be handed in (tests).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct NetworkInterfaceInfo {
    std::string name;
    std::vector<uint8_t> hardwareAddress;
    bool loopback = false;
};

class NetworkIdentity {
  public:
    static constexpr const char* kDefaultInterface = "en0";
    using Address = std::array<uint8_t, 6>;

    // The interfaces of this machine with their link-level addresses.
    static std::vector<NetworkInterfaceInfo> listInterfaces();
    // The interface the setting names (or the default).
    static std::string preferredInterface();
    // The address of the preferred interface, else of the stand-in; nullopt when none.
    static std::optional<Address> hardwareAddress(const std::string& preferred,
                                                  const std::vector<NetworkInterfaceInfo>& interfaces);
    // This machine's device address: hardwareAddress of the preferred interface among its own.
    static std::optional<Address> deviceAddress();
    // The address as six pairs of upper-case hexadecimal digits with the separator between
    // them: "0A:1B:2C:3D:4E:5F" with ":", "0A1B2C3D4E5F" with "".
    static std::string addressText(const Address& address, std::string_view separator);
};

}  // namespace platform
