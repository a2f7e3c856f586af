// KXUrlUtil: where SDK requests go and which pages open, and whether the page now shown may
// call native code. Hosts are settings:
//   "sdk.server.release", "sdk.server.test"  base URLs of the SDK server (host and device-token
//                                            services at "/cs/data/host" or "/cs/data/host/"
//                                            and "/cs/data/si/")
//   "sdk.portal.feedback", "sdk.portal.forum", "sdk.portal.guide"  base URLs of the portal hosts
//   "sdk.feedbackSignKey"                    the 16-character key of the feedback page's sign
//   "sdk.web.allowPlainHttp"                 remote pages over http may call native code (debug)
// In debug mode the user defaults "KXG_SDK_URL_HOST_DEBUG" and "KXG_SDK_URL_SI_DEBUG" replace
// the host and device-token services. The four service hosts come from start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class KXUrlUtil {
  public:
    static std::string hostUrlStr();
    static std::string siUrlStr();
    static std::string kxidUrlStr();
    static std::string proxyUrlStr();
    // The message host, else the host service (an empty host counts as none).
    static std::string msgUrlStr();
    // The update host, else the proxy host (an empty host counts as none).
    static std::string updateUrlStr();

    static std::string feedbackUrlStr();
    static std::string gameBbsUrlStr();
    static std::string gameGuideUrlStr();
    // "name=value&" for each of sid, uid, cpid, gameid, channelid, serverid, appchannel that
    // has a value; values percent-encoded outside the unreserved characters.
    static std::string paramsStr();

    static bool isHttpOrHttpsURL(std::string_view url);
    static bool isLocalURL(std::string_view url);
    static bool isLegalRemoteURL(std::string_view url);
    // A "file://" address naming a regular file inside the current UI project, its path
    // canonicalised first; no query or fragment counts.
    static bool isLocalURLExist(std::string_view url);
    static bool isLegalURL(std::string_view url);
    // Whether a web view may load the address: anything but a "file://" page of a UI tree that
    // the tree's rule refuses (its bundle project's tree refused, or a link on its way leading
    // out of the tree; one line, sdk::refusesUiTreeFile).
    static bool canLoadURL(std::string_view url);

    // An http(s) address as it is; else a file path with an optional query and fragment made
    // into a file URL, the query and fragment escaped where URLs do not allow their characters.
    static std::string URLWithURLStr(std::string_view url);

    // Posts "kx_notification_name_url_change" with the page address cut before its "#" and
    // the hash appended; nothing for an empty hash.
    static void updateURLWithHash(std::string_view hash, std::string_view pageUrl);

    // Whether the page now shown (the shared currURLStr) may call native code: file pages
    // inside the UI trees that the trees' rule lets be read, and remote pages over https (http only when
    // allowed for debugging) whose host is on the trusted list (exact, or "*.domain" on a label boundary).
    static bool currURLCanCallH5();
    // The same test for any address.
    static bool canCallH5(std::string_view url);
    // Whether a host is on the trusted list: the bridge's shared whitelist once a page
    // controller published one, else the default list below.
    static bool isHostTrusted(std::string_view host);
    // The whitelist a page controller takes: the trusted domains from start-up when there are
    // any, else the bundle's bridge settings' "ExternalHosts".
    static std::vector<std::string> defaultWhiteList();
};
