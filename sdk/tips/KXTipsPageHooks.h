// What the tips and the floating menu need from the rest of the SDK, installed by the page
// and public-API sides when the SDK starts: whether an SDK page is up, loading an address into
// it, presenting a new page with an address, the login page's entry, and cancelling the
// automatic login. Until installed nothing is shown and no page counts as up. Read as copies
// under a lock.
#pragma once

#include <functional>
#include <string>

struct KXTipsPageHooks {
    std::function<bool()> isInSDK;
    // Loads into the SDK page that is up (nothing when none is).
    std::function<void(const std::string& url)> loadURLInSDKPage;
    // Presents a new SDK page with the address.
    std::function<void(const std::string& url)> presentPage;
    // The login page's entry file as an absolute address; empty when unknown.
    std::function<std::string()> loginEntryURL;
    // Cancels the automatic login's request (the public API object's cancelRequest).
    std::function<void()> cancelLoginRequest;

    static KXTipsPageHooks current();
    static void install(KXTipsPageHooks hooks);
};
