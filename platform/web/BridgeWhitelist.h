// Which remote pages may talk to native code: a list of host patterns, each an exact host or
// "*.domain" (any host under the domain, matched on a label boundary; never the domain
// itself). A bare "*" or an empty pattern matches nothing. Hosts compare case-insensitively.
//
// The bridge keeps one shared whitelist, the one of the bridge controller made last; it is
// published as an immutable snapshot, so any thread may read it while the main thread
// replaces it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

class BridgeWhitelist {
  public:
    explicit BridgeWhitelist(const std::vector<std::string>& patterns);

    // Whether the URL's scheme is one the whitelist rules ("http", "https", "ftp", "ftps").
    static bool schemeIsSubject(std::string_view url);
    // Whether the host matches one of the patterns.
    bool allowsHost(std::string_view host) const;
    // Whether the URL has a ruled scheme and an allowed host.
    bool allowsURL(std::string_view url) const;
    const std::vector<std::string>& patterns() const { return patterns_; }

    // The shared whitelist; null until a bridge controller published one.
    static std::shared_ptr<const BridgeWhitelist> shared();
    static void setShared(std::shared_ptr<const BridgeWhitelist> whitelist);

  private:
    std::vector<std::string> patterns_;  // lower case, unusable ones dropped
};

// ASCII letters in lower case.
std::string asciiLowerCase(std::string_view text);

// The scheme (lower case) and host (lower case, without user, port or brackets) of an absolute
// URL; false when it has no "scheme://" or no host.
bool splitSchemeAndHost(std::string_view url, std::string& scheme, std::string& host);

}  // namespace platform::web
