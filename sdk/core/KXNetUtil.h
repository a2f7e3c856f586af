// KXNetUtil: the request header's User-Agent and the network type the SDK reports.
//   User-Agent: "DEDED(<model>; <system name> <system version>; <locale>)"
//   network type: "wifi" when a network interface other than loopback is up, else "";
//   the setting "sdk.device.networkType" replaces it (tests). Read once and cached.
#pragma once

#include <string>

class KXNetUtil {
  public:
    static std::string getUAValue();
    static std::string getNetworkInfo();
};
