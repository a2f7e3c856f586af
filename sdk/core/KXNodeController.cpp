/*
 * Holds one replaceable pair of source callbacks under a mutex, and answers each fixed page by
 * calling the entry callback with that page's api name. sources() returns a copy, so the callbacks
 * run outside the lock and may themselves call setSources.
 */
#include "sdk/core/KXNodeController.h"

#include <mutex>

#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/SdkBundle.h"

namespace {

std::mutex& sourcesMutex() {
    static std::mutex mutex;
    return mutex;
}

KXNodeController::Sources& sourcesSlot() {
    static KXNodeController::Sources sources;
    return sources;
}

}  // namespace

KXNodeController::Sources KXNodeController::sources() {
    std::lock_guard lock(sourcesMutex());
    return sourcesSlot();
}

void KXNodeController::setSources(Sources sources) {
    std::lock_guard lock(sourcesMutex());
    sourcesSlot() = std::move(sources);
}

std::string KXNodeController::getEntryUrlByApiName(std::string_view apiName) {
    const Sources s = sources();
    // Until an owner installs entryUrlByApiName, every page, the login page included, is "".
    return s.entryUrlByApiName ? s.entryUrlByApiName(apiName) : std::string();
}

std::string KXNodeController::entryFilePathOfLoginNode() { return getEntryUrlByApiName("login"); }
std::string KXNodeController::entryFilePathOfGameNoOpen() { return getEntryUrlByApiName("game_not_open"); }
std::string KXNodeController::entryFilePathOfAlphaCode() { return getEntryUrlByApiName("alpha_code"); }
std::string KXNodeController::entryFilePathOfPayNode() { return getEntryUrlByApiName("pay"); }
std::string KXNodeController::entryFilePathOfUserCenterNode() { return getEntryUrlByApiName("user_center"); }

std::string KXNodeController::entryAbsoluteFilePathOfLoginNode() {
    const std::string entry = entryFilePathOfLoginNode();
    // Only a local page has a place under the UI root.
    if (entry.empty() || KXUrlUtil::isHttpOrHttpsURL(entry)) return entry;
    const Sources s = sources();
    if (s.uiRootFilePath) return s.uiRootFilePath(entry);
    // Without a uiRootFilePath callback, an entry such as "login/index.html" becomes <bundle
    // directory>/kxgame/ui/login/index.html.
    return (sdk::bundleDirectory() / "kxgame/ui" / entry).string();
}
