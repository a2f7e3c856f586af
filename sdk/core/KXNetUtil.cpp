/*
 * Builds the User-Agent from the device profile and system information. It reports the network
 * type by asking for the reachability of a host, which is taken from settings or else from the SDK
 * server URL.
 */
#include "sdk/core/KXNetUtil.h"

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/Settings.h"
#include "platform/net/NetworkReachability.h"
#include "platform/web/BridgeWhitelist.h"
#include "sdk/core/DEDedInfo.h"
#include "sdk/core/KXUrlUtil.h"

std::string KXNetUtil::getUAValue() {
    return "DEDED(" + platform::DeviceProfile::current().model + "; " + DEDedInfo::systemName() + " " +
           DEDedInfo::systemVersion() + "; " + DEDedInfo::localeIdentifier() + ")";
}

std::string KXNetUtil::reachabilityHost() {
    const auto settings = platform::Settings::current();
    std::string host = settings->getString("sdk.network.reachabilityHost");
    // A non-empty setting wins. Otherwise the result is whatever splitSchemeAndHost writes into
    // host, which is still "" from the setting if nothing is written.
    if (!host.empty()) return host;
    std::string scheme;
    platform::web::splitSchemeAndHost(KXUrlUtil::hostUrlStr(), scheme, host);
    return host;
}

std::string KXNetUtil::getNetworkInfo() {
    const nlohmann::json* forced = platform::Settings::current()->find("sdk.device.networkType");
    // A forced value that is not a string is ignored, and the real reachability is asked instead.
    if (forced != nullptr && forced->is_string()) return forced->get<std::string>();
    switch (platform::NetworkReachability::reachabilityOfHost(reachabilityHost())) {
        case platform::Reachability::ViaWiFi:
            return "wifi";
        case platform::Reachability::ViaWWAN:
            return "3g/gprs";
        case platform::Reachability::NotReachable:
            break;
    }
    // NotReachable, and any value outside the listed cases, reports "".
    return {};
}
