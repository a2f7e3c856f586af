// The bundle's information file: "Info.plist" at the bundle's top, an XML property list
// whose top dictionary holds keys such as "CFBundleIdentifier".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class BundleInfo {
  public:
    static constexpr const char* kFileName = "Info.plist";

    // The string under the key in the bundle's Info.plist; nullopt when the file, the key
    // or a string value is missing, or the file is no XML property list.
    static std::optional<std::string> stringValue(const std::filesystem::path& bundleRoot,
                                                  std::string_view key);
    // The application's own URL scheme: the first string of "CFBundleURLSchemes" in the first
    // dictionary of "CFBundleURLTypes"; nullopt when that structure is missing.
    static std::optional<std::string> firstUrlScheme(const std::filesystem::path& bundleRoot);
};

}  // namespace platform
