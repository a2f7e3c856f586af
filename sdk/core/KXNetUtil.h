// KXNetUtil: the request header's User-Agent and the network type the SDK reports.
//   User-Agent: "DEDED(<model>; <system name> <system version>; <locale>)"
//   network type, asked afresh each time: whether the platform's host can be reached now,
//   as the system would route to it (NetworkReachability): "wifi", "3g/gprs" over a
//   cellular interface, "" when it cannot be reached. The host is the setting
//   "sdk.network.reachabilityHost", else the host of the SDK server the requests go to
//   (KXUrlUtil::hostUrlStr: the test server or its override in debug mode).
//   The setting "sdk.device.networkType" replaces the answer (tests).
#pragma once

#include <string>

class KXNetUtil {
  public:
    static std::string getUAValue();
    static std::string getNetworkInfo();
    // The host whose reachability gives the network type ("" when none is set).
    static std::string reachabilityHost();
};
