/*
 * Parses the scheme and host out of URLs and matches hosts against the patterns the constructor
 * keeps, lowercasing both sides so the comparison ignores ASCII case. allowsURL ties the steps
 * together: the scheme check first, then splitting out the host, then the pattern match. The
 * shared whitelist lives in one process-wide atomic slot, so readers always get a whole snapshot,
 * which setShared replaces.
 */
#include "platform/web/BridgeWhitelist.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace platform::web {
namespace {

// Function-local static, so the slot is made on first use; it starts empty, and shared() then
// returns null.
std::atomic<std::shared_ptr<const BridgeWhitelist>>& sharedSlot() {
    static std::atomic<std::shared_ptr<const BridgeWhitelist>> slot;
    return slot;
}

}  // namespace

// Each byte goes through unsigned char so that bytes above 127 never reach tolower as a negative
// value.
std::string asciiLowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool splitSchemeAndHost(std::string_view url, std::string& scheme, std::string& host) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    scheme = asciiLowerCase(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return false;
        // A bracketed IPv6 host such as "[::1]:80" yields "::1", so its colons are not taken for a
        // port.
        rest = rest.substr(1, close - 1);
    } else {
        rest = rest.substr(0, rest.find(':'));
    }
    host = asciiLowerCase(rest);
    return !host.empty();
}

BridgeWhitelist::BridgeWhitelist(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        std::string lower = asciiLowerCase(pattern);
        // "*." alone, a bare "*" and wildcards elsewhere would open too much.
        const bool wildcard = lower.rfind("*.", 0) == 0;
        const std::string_view rest = wildcard ? std::string_view(lower).substr(2) : std::string_view(lower);
        // Examples: "*.example.com" is kept, while "*.", "*" and "*..com" are dropped.
        if (rest.empty() || rest.find('*') != std::string_view::npos || rest.front() == '.') continue;
        patterns_.push_back(std::move(lower));
    }
}

bool BridgeWhitelist::schemeIsSubject(std::string_view url) {
    std::string scheme, host;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    scheme = asciiLowerCase(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps";
}

bool BridgeWhitelist::allowsHost(std::string_view host) const {
    if (host.empty()) return false;
    const std::string lower = asciiLowerCase(host);
    for (const std::string& pattern : patterns_) {
        if (pattern.rfind("*.", 0) == 0) {
            const std::string_view domain = std::string_view(pattern).substr(1);  // ".example.com"
            // The strict size test keeps the domain itself out: "example.com" (11) is not longer
            // than ".example.com" (12), while "a.example.com" is longer and ends with it.
            if (lower.size() > domain.size() && lower.compare(lower.size() - domain.size(), domain.size(), domain) == 0)
                return true;
        } else if (lower == pattern) {
            return true;
        }
    }
    return false;
}

bool BridgeWhitelist::allowsURL(std::string_view url) const {
    if (!schemeIsSubject(url)) return false;
    std::string scheme, host;
    return splitSchemeAndHost(url, scheme, host) && allowsHost(host);
}

std::shared_ptr<const BridgeWhitelist> BridgeWhitelist::shared() { return sharedSlot().load(); }

void BridgeWhitelist::setShared(std::shared_ptr<const BridgeWhitelist> whitelist) {
    sharedSlot().store(std::move(whitelist));
}

}  // namespace platform::web
