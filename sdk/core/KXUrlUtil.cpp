/*
 * Builds the addresses the SDK sends requests to and the pages it opens, and decides which
 * addresses may be loaded or may call native code. Service hosts come from settings, from user
 * defaults in debug mode, or from the shared instance. Portal pages take a client-config URL
 * before a settings default, then get name=value pairs appended. The escaping helpers turn file
 * paths and query text into file URLs, and filePathOfUrl takes the path back out for the
 * existence, load and bridge checks. Whether a remote page is trusted rests on its scheme, the
 * allowPlainHttp setting and the bridge whitelist.
 */
#include "sdk/core/KXUrlUtil.h"

#include <filesystem>

#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/net/PercentEncoding.h"
#include "platform/web/BridgeSettings.h"
#include "platform/web/BridgeWhitelist.h"
#include "sdk/core/KXMD5Util.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/SdkSettings.h"
#include "sdk/core/SdkUiRoots.h"
#include "sdk/core/VIDuvuVez.h"

namespace {

constexpr const char* kHostDebugKey = "KXG_SDK_URL_HOST_DEBUG";
constexpr const char* kSiDebugKey = "KXG_SDK_URL_SI_DEBUG";

std::string setting(const char* key) {
    // A missing setting yields an empty string, which the callers treat as no host.
    return sdk::requiredSetting(key).value_or(std::string());
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text, so a text shorter than the prefix compares unequal instead of
    // throwing.
    return text.substr(0, prefix.size()) == prefix;
}

// The server address of a service: a debug override, the test server or the release one.
std::string serviceUrl(const char* debugKey, const char* releasePath, const char* testPath) {
    if (VIDuvuVez::defaultSDK().isDebug()) {
        // A stored override is returned as it is, even when empty, and no path is appended to it.
        if (std::optional<std::string> forced = KXUserDefaultUtil::stringForKey(debugKey)) return *forced;
        const std::string base = setting("sdk.server.test");
        // An empty base gives an empty address rather than a bare path such as "/cs/data/host/".
        return base.empty() ? base : base + testPath;
    }
    const std::string base = setting("sdk.server.release");
    return base.empty() ? base : base + releasePath;
}

// Characters a URL may carry as they are (RFC 3986: unreserved, reserved and "%" escapes are
// left to the text), so only what a URL cannot hold is escaped.
bool allowedInUrl(unsigned char c) {
    // Non-ASCII bytes, controls, space and DEL are refused outright, so each byte of a UTF-8
    // sequence gets escaped.
    if (c >= 0x80 || c <= 0x20 || c == 0x7f) return false;
    switch (c) {
        case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}': case '%':
            return false;
        default:
            return true;
    }
}

// Every byte the predicate does not keep becomes "%XX".
template <class Keep>
std::string escapeExcept(std::string_view text, Keep keep) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble, then the low one. A space (0x20) gives "%20", and the byte 0xE4
            // gives "%E4".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Query and fragment text: only what a URL cannot hold is escaped, and "#".
std::string escapeLoosely(std::string_view text) {
    // "#" is also escaped, so a query or fragment cannot open a second fragment; "?", "&" and "="
    // are kept.
    return escapeExcept(text, [](unsigned char c) { return allowedInUrl(c) && c != '#'; });
}

// A file path as the path of a file URL: "/" kept, everything else outside the unreserved set
// and a few safe marks escaped.
std::string filePathForUrl(const std::filesystem::path& path) {
    // Keeps the unreserved set and the marks in the list. A space or "#" in a file name becomes
    // "%20" or "%23", while "/" keeps the path's separators.
    return escapeExcept(path.string(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

void appendPair(std::string& out, std::string_view name, std::string_view value) {
    // An empty value drops the whole pair. Each pair ends in "&", so a non-empty result ends with
    // "&".
    if (value.empty()) return;
    out += name;
    out += '=';
    out += platform::percentEncode(value);
    out += '&';
}

std::string portalPage(const char* configKey, const char* settingKey, const char* defaultPath) {
    const nlohmann::json config = KXSharedInstance::sharedIns().clientConfig();
    std::string url;
    if (config.is_object()) {
        auto it = config.find(configKey);
        // A config value that is not a string is ignored and the settings default is used instead.
        if (it != config.end() && it->is_string()) url = it->get<std::string>();
    }
    if (url.empty()) {
        const std::string base = setting(settingKey);
        if (!base.empty()) url = base + defaultPath;
    }
    url += url.find('?') == std::string::npos ? "?" : "&";
    return url;
}

std::string kxidOfUser() {
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    // No stored user gives an empty uid, which appendPair then leaves out.
    return user ? user->kxid : std::string();
}

bool isWordChar(unsigned char c) {
    // Bytes of 0x80 and above count as word characters, so a non-ASCII host passes the label test.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

bool inTailSet(unsigned char c, bool last) {
    if (isWordChar(c)) return true;
    const std::string_view marks = last ? "-@?^=%&;/~+#" : "-.,@?^=%&;:/~+#";
    return marks.find(static_cast<char>(c)) != std::string_view::npos;
}

// The scheme and host of an absolute URL (host lower-cased, without user, port or brackets).
// The path of a file URL without its query and fragment, percent escapes decoded.
std::string filePathOfUrl(std::string_view url) {
    std::string_view path = url.substr(std::string_view("file://").size());
    // The fragment is cut first, so a "?" inside a fragment is not taken as a query.
    path = path.substr(0, path.find('#'));
    path = path.substr(0, path.find('?'));
    return *platform::percentDecode(path, platform::BadEscape::keep);
}

}  // namespace

std::string KXUrlUtil::hostUrlStr() {
    return serviceUrl(kHostDebugKey, "/cs/data/host", "/cs/data/host/");
}

std::string KXUrlUtil::siUrlStr() {
    return serviceUrl(kSiDebugKey, "/cs/data/si/", "/cs/data/si/");
}

std::string KXUrlUtil::kxidUrlStr() {
    return KXSharedInstance::sharedIns().kxidHost();
}

std::string KXUrlUtil::proxyUrlStr() {
    return KXSharedInstance::sharedIns().proxyHost();
}

std::string KXUrlUtil::msgUrlStr() {
    std::string host = KXSharedInstance::sharedIns().msgHost();
    return host.empty() ? hostUrlStr() : host;
}

std::string KXUrlUtil::updateUrlStr() {
    std::string host = KXSharedInstance::sharedIns().updateHost();
    return host.empty() ? proxyUrlStr() : host;
}

std::string KXUrlUtil::paramsStr() {
    const VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    std::string out;
    appendPair(out, "sid", KXSharedInstance::sharedIns().sid());
    appendPair(out, "uid", kxidOfUser());
    // Numbers always turn into non-empty text, so cpid, gameid and serverid are always sent, even
    // when zero.
    appendPair(out, "cpid", std::to_string(sdk.cpId()));
    appendPair(out, "gameid", std::to_string(sdk.gameId()));
    appendPair(out, "channelid", sdk.channelId());
    appendPair(out, "serverid", std::to_string(sdk.serverId()));
    appendPair(out, "appchannel", "sdkios");
    return out;
}

std::string KXUrlUtil::feedbackUrlStr() {
    const VIDuvuVez& sdk = VIDuvuVez::defaultSDK();
    std::string url = portalPage("webFeedbackUrl", "sdk.portal.feedback", "/login");
    const std::string kxid = kxidOfUser();
    const std::string gid = std::to_string(sdk.gameId());
    const std::optional<KXUserModel> user = KXSharedInstance::sharedIns().userModel();
    appendPair(url, "uid", kxid);
    appendPair(url, "gid", gid);
    appendPair(url, "gname", sdk.gameName());
    appendPair(url, "uname", user ? user->nickname : std::string());
    appendPair(url, "skey", "D01");
    // Without its key the page is still opened; the feedback service then refuses the sign.
    const std::string key = setting("sdk.feedbackSignKey");
    // The sign hashes the key, uid, game id and "D01" in that order, with an empty uid or key
    // still part of the text.
    appendPair(url, "sign", KXMD5Util::MD5Hash(key + kxid + gid + "D01"));
    return url;
}

std::string KXUrlUtil::gameBbsUrlStr() {
    // paramsStr adds its pairs after the "?" or "&" that portalPage leaves.
    return portalPage("gameBbsUrl", "sdk.portal.forum", "/Board/index") + paramsStr();
}

std::string KXUrlUtil::gameGuideUrlStr() {
    return portalPage("gameGuidesUrl", "sdk.portal.guide", "/sdk.html?cateid=gl") + paramsStr();
}

bool KXUrlUtil::isHttpOrHttpsURL(std::string_view url) {
    return startsWith(url, "http://") || startsWith(url, "https://");
}

bool KXUrlUtil::isLocalURL(std::string_view url) {
    return startsWith(url, "file://");
}

bool KXUrlUtil::isLegalRemoteURL(std::string_view url) {
    size_t at;
    // at is the index just past "://".
    if (startsWith(url, "http://")) at = 7;
    else if (startsWith(url, "https://")) at = 8;
    else return false;
    // The shortest host the pattern takes: a label, ".", one word character. Every longer
    // host is also made of tail characters, so the rest decides.
    auto label = [&](size_t& i) {
        const size_t begin = i;
        while (i < url.size() && (isWordChar(static_cast<unsigned char>(url[i])) || url[i] == '-'))
            ++i;
        return i > begin;
    };
    if (!label(at) || at >= url.size() || url[at] != '.') return false;
    ++at;
    if (at >= url.size() || !(isWordChar(static_cast<unsigned char>(url[at])) || url[at] == '-')) return false;
    ++at;
    if (at == url.size()) return true;
    for (size_t i = at; i < url.size(); ++i)
        if (!inTailSet(static_cast<unsigned char>(url[i]), false)) return false;
    // Every tail character must be in the wide set, and the last one in the narrower set.
    return inTailSet(static_cast<unsigned char>(url.back()), true);
}

bool KXUrlUtil::isLocalURLExist(std::string_view url) {
    if (!isLocalURL(url)) return false;
    const std::string relative = filePathOfUrl(url);
    if (relative.empty()) return false;
    const std::filesystem::path project = sdk::currentUiProjectDirectory();
    if (project.empty()) return false;
    const std::filesystem::path file = sdk::uiProjectFile(project, relative);
    std::error_code error;
    // The error_code form does not throw; a path that cannot be checked counts as absent.
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

bool KXUrlUtil::canLoadURL(std::string_view url) {
    // Any address that is not a file URL may be loaded; only file pages go to the UI tree rule.
    return !isLocalURL(url) || !sdk::refusesUiTreeFile(filePathOfUrl(url));
}

bool KXUrlUtil::isLegalURL(std::string_view url) {
    // A remote address only needs an http or https prefix here; isLegalRemoteURL is not consulted.
    return !url.empty() && (isLocalURLExist(url) || isHttpOrHttpsURL(url));
}

std::string KXUrlUtil::URLWithURLStr(std::string_view url) {
    if (isHttpOrHttpsURL(url)) return std::string(url);
    const size_t h = url.find('#');
    const size_t q = url.find('?');
    // The query counts only when "?" comes before any "#"; in "p#a?b" the "?" belongs to the
    // fragment.
    const bool queryFirst = q != std::string_view::npos && (h == std::string_view::npos || q < h);
    const std::string_view path = queryFirst ? url.substr(0, q) : url.substr(0, h);
    // A relative path is made absolute against the process's current directory before it is
    // escaped.
    std::string result = "file://" + filePathForUrl(std::filesystem::absolute(std::filesystem::path(path)));
    if (queryFirst) {
        // The query keeps its leading "?". For "d/p.html?a=1#top" it is "?a=1", and the fragment
        // is "top".
        const std::string_view query = url.substr(q, h == std::string_view::npos ? std::string_view::npos : h - q);
        result += escapeLoosely(query);
    }
    // A "#" with nothing after it is dropped, so "p.html#" becomes just the file URL.
    if (h != std::string_view::npos && h + 1 < url.size()) result += "#" + escapeLoosely(url.substr(h + 1));
    return result;
}

void KXUrlUtil::updateURLWithHash(std::string_view hash, std::string_view pageUrl) {
    if (hash.empty()) return;
    // Any old fragment is removed. The hash is appended as given, with no "#" added.
    std::string url(pageUrl.substr(0, pageUrl.find('#')));
    url += hash;
    platform::NotificationCenter::defaultCenter().post("kx_notification_name_url_change", url);
}

bool KXUrlUtil::isHostTrusted(std::string_view host) {
    if (host.empty()) return false;
    // The whitelist of the page controller made last; before any, the trusted domains from
    // start-up, else the bundle's bridge settings.
    if (const auto shared = platform::web::BridgeWhitelist::shared()) return shared->allowsHost(host);
    // Without a shared whitelist, the default list is built again on every check.
    return platform::web::BridgeWhitelist(defaultWhiteList()).allowsHost(host);
}

std::vector<std::string> KXUrlUtil::defaultWhiteList() {
    std::optional<std::vector<std::string>> list = KXSharedInstance::sharedIns().whiteList();
    // An empty start-up list counts as none, and the bridge settings file is read on each call.
    if (list && !list->empty()) return *list;
    return platform::web::BridgeSettings::load(sdk::bundleDirectory() / platform::web::BridgeSettings::kFileName)
        .externalHosts;
}

bool KXUrlUtil::canCallH5(std::string_view url) {
    if (url.empty()) return false;
    if (isLocalURL(url)) {
        const std::filesystem::path file = filePathOfUrl(url);
        // As the page's load was judged: no page is shown whose bridge is dead, nor given one it
        // should not have been shown with.
        return file.is_absolute() && sdk::isInUiRoots(file) && !sdk::refusesUiTreeFile(file);
    }
    std::string scheme, host;
    if (!platform::web::splitSchemeAndHost(url, scheme, host)) return false;
    // Plain http is refused unless the setting is on; it defaults to off.
    const bool plainAllowed = platform::Settings::current()->getBool("sdk.web.allowPlainHttp", false);
    if (scheme != "https" && !(scheme == "http" && plainAllowed)) return false;
    return isHostTrusted(host);
}

bool KXUrlUtil::currURLCanCallH5() {
    const std::string url = KXSharedInstance::sharedIns().currURLStr();
    if (url.empty()) {
        // Nothing is shown in a web view, so there is nothing to judge.
        platform::Console::log("curr url is nil");
        return false;
    }
    if (canCallH5(url)) return true;
    // The address may carry a session; the log names its scheme and host only.
    std::string scheme, host;
    if (!isLocalURL(url) && platform::web::splitSchemeAndHost(url, scheme, host))
        platform::Console::logf("curr url no in whitelist:%s://%s", scheme.c_str(), host.c_str());
    return false;
}
