#include "sdk/core/KXNetUtil.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <mutex>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Settings.h"
#include "sdk/core/DEDedInfo.h"

namespace {

std::string probeNetworkType() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    bool up = false;
    for (ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        up = entry->ifa_addr != nullptr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up ? "wifi" : "";
}

}  // namespace

std::string KXNetUtil::getUAValue() {
    return "DEDED(" + platform::DeviceProfile::current().model + "; " + DEDedInfo::systemName() + " " +
           DEDedInfo::systemVersion() + "; " + DEDedInfo::localeIdentifier() + ")";
}

std::string KXNetUtil::getNetworkInfo() {
    const nlohmann::json* forced = platform::Settings::current()->find("sdk.device.networkType");
    if (forced != nullptr && forced->is_string()) return forced->get<std::string>();
    // Error lines and every envelope ask; the interfaces are looked at once.
    static const std::string probed = probeNetworkType();
    return probed;
}
