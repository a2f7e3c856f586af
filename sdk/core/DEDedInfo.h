// DEDedInfo: the "client" object of every request envelope, describing the SDK and the
// device: {"ve", "os", "fr", "ex", "si", "model", "resX", "resY"}. The device's values come
// from the device profile and the system; settings may replace them:
//   "sdk.device.modelName"  readable model name ("iPhone 4S"); else the profile's model
//   "sdk.device.mac"        the MAC address reported in "ex"; else the device's hardware
//                           address (NetworkIdentity, as the script's device id), else
//                           "02:00:00:00:00:00" when the machine has none
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class DEDedInfo {
  public:
    // The client object; "ex" carries the packaged extended parameters for "system.config".
    static nlohmann::json sdkInfoWithApi(std::string_view apiName);
    // The client object without the packaged parameters (for pages).
    static nlohmann::json sdkInfo();

    static std::string ve() { return "2.0.12"; }
    static std::string os() { return "ios"; }
    // "<system name> <system version>".
    static std::string fr();
    static std::string si();
    static std::string model();
    static int resX();
    static int resY();
    // "P" for orientation setting 0, else "L".
    static std::string orient();
    // "%02X:%02X:%02X:%02X:%02X:%02X".
    static std::string mac();
    static constexpr const char* kNoMac = "02:00:00:00:00:00";
    // "model:%@|net:%@|resX:%d|resY:%d|mac:%@|orient:%@", then "|k:v" per extended packaged
    // parameter when isAdd and the packaged file counts as changed.
    static std::string exWithIsAdd(bool isAdd);

    // The system's name and version ("Linux", "6.1.0").
    static std::string systemName();
    static std::string systemVersion();
    // The current locale identifier ("en_US"), from the environment.
    static std::string localeIdentifier();
};
