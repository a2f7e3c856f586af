/*
 * Keeps the SDK's process-wide state in one instance that is never destroyed. Lock-guarded values
 * are read and written as whole copies through read and write, and flags are atomics. A tips
 * window is made lazily on the main thread by a maker installed through setTipsWindowMaker.
 * makeWindows schedules makeTipsWindowIfNone on the main thread, and windowTips also tries when
 * called there. reset swaps every value out, restores the atomics and bumps generation_, so a
 * window task or maker call begun before a reset stores nothing after it.
 */
#include "sdk/core/KXSharedInstance.h"

#include <algorithm>

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "sdk/core/KXDatabaseQueue.h"

KXSharedInstance& KXSharedInstance::sharedIns() {
    // Allocated once and never deleted, so it stays usable during static destruction at exit;
    // function-local static initialisation makes concurrent first calls make only one instance.
    static KXSharedInstance* instance = new KXSharedInstance;  // lives as long as the process
    return *instance;
}

KXSharedInstance::KXSharedInstance() {
    makeWindows();
}

void KXSharedInstance::makeWindows() {
    // The generation at scheduling time; if a reset comes before the task runs, the task skips and
    // the reset's own makeWindows takes over.
    const uint64_t generation = generation_.load();
    platform::runOnMainThread([this, generation] {
        if (generation_.load() == generation) makeTipsWindowIfNone();  // else reset since
    });
}

void KXSharedInstance::makeTipsWindowIfNone() {
    // Captured before the maker runs, so a reset during that call has the new window dropped
    // instead of stored.
    const uint64_t generation = generation_.load();
    TipsWindowMaker maker;
    {
        std::lock_guard lock(mutex_);
        // The maker is copied out so it can run after the lock is released.
        if (values_.windowTips || !tipsWindowMaker_) return;
        maker = tipsWindowMaker_;
    }
    // Made outside the lock: a window may read the shared state as it is made.
    std::shared_ptr<KXTipsWindow> window = maker();
    std::lock_guard lock(mutex_);
    // Checked again under the lock because another call may have stored a window while this maker
    // ran; the first one stored is kept, and an unstored window is released when this function
    // returns, on the main thread, since both callers run here only there.
    if (generation_.load() == generation && !values_.windowTips) values_.windowTips = std::move(window);
}

std::shared_ptr<KXTipsWindow> KXSharedInstance::windowTips() {
    if (platform::isMainThread()) makeTipsWindowIfNone();
    return read(&Values::windowTips);
}

void KXSharedInstance::setTipsWindowMaker(TipsWindowMaker maker) {
    {
        std::lock_guard lock(mutex_);
        // A new maker does not replace an existing window; makeWindows below only fills an empty
        // slot.
        tipsWindowMaker_ = std::move(maker);
    }
    makeWindows();
}

void KXSharedInstance::resetForTesting() {
    // The instance is reset in place, never recreated, so references from earlier sharedIns calls
    // stay valid.
    sharedIns().reset();
    KXDatabaseQueue::forgetAllForTesting();
}

void KXSharedInstance::reset() {
    Values old;
    {
        std::lock_guard lock(mutex_);
        // The old values are destroyed when this function returns, after the lock is released, so
        // their destructors never run while mutex_ is held.
        std::swap(old, values_);
    }
    havedInit_ = false;
    uiUpdateFreq_ = -1;
    uiUpdateState_ = 0;
    currShowNodeType_ = kNodeNone;
    isCpSetFloatHidden_ = false;
    // Bumped after the values are cleared, so window tasks and maker calls that captured an
    // earlier generation store nothing.
    ++generation_;
    // Windows go on the main thread, as they came.
    if (old.windowTips && !platform::isMainThread()) {
        // The posted task owns this reference and drops it when it runs on the main thread; on the
        // main thread itself, old releases it at return.
        platform::RunLoop::main().post([window = std::move(old.windowTips)] {});
    }
    // The maker is not part of Values and survives the reset, so a window is made again for the
    // new generation.
    makeWindows();
}

// Each accessor copies its field under mutex_ by member pointer; each setter moves its argument
// in.
std::string KXSharedInstance::sid() const { return read(&Values::sid); }
void KXSharedInstance::setSid(std::string sid) { write(&Values::sid, std::move(sid)); }
std::optional<KXUserModel> KXSharedInstance::userModel() const { return read(&Values::userModel); }
void KXSharedInstance::setUserModel(std::optional<KXUserModel> user) { write(&Values::userModel, std::move(user)); }

std::string KXSharedInstance::kxidHost() const { return read(&Values::kxidHost); }
void KXSharedInstance::setKxidHost(std::string host) { write(&Values::kxidHost, std::move(host)); }
std::string KXSharedInstance::proxyHost() const { return read(&Values::proxyHost); }
void KXSharedInstance::setProxyHost(std::string host) { write(&Values::proxyHost, std::move(host)); }
std::string KXSharedInstance::updateHost() const { return read(&Values::updateHost); }
void KXSharedInstance::setUpdateHost(std::string host) { write(&Values::updateHost, std::move(host)); }
std::string KXSharedInstance::msgHost() const { return read(&Values::msgHost); }
void KXSharedInstance::setMsgHost(std::string host) { write(&Values::msgHost, std::move(host)); }

std::optional<std::vector<std::string>> KXSharedInstance::whiteList() const { return read(&Values::whiteList); }
void KXSharedInstance::setWhiteList(std::optional<std::vector<std::string>> domains) {
    write(&Values::whiteList, std::move(domains));
}
nlohmann::json KXSharedInstance::clientConfig() const { return read(&Values::clientConfig); }
void KXSharedInstance::setClientConfig(nlohmann::json config) { write(&Values::clientConfig, std::move(config)); }
nlohmann::json KXSharedInstance::logConfig() const { return read(&Values::logConfig); }
void KXSharedInstance::setLogConfig(nlohmann::json config) { write(&Values::logConfig, std::move(config)); }
nlohmann::json KXSharedInstance::serverInitConfig() const { return read(&Values::serverInitConfig); }
void KXSharedInstance::setServerInitConfig(nlohmann::json config) {
    write(&Values::serverInitConfig, std::move(config));
}

nlohmann::json KXSharedInstance::pageParams() const { return read(&Values::pageParams); }

// Looks the key up in place under the lock instead of copying the whole dictionary as pageParams
// does.
nlohmann::json KXSharedInstance::pageParam(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.pageParams.find(key);
    return found == values_.pageParams.end() ? nlohmann::json(nullptr) : *found;
}

// operator[] adds the key or overwrites its value; pageParams starts as an object, including after
// a reset.
void KXSharedInstance::setPageParam(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    values_.pageParams[key] = std::move(value);
}

void KXSharedInstance::removePageParam(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto found = values_.pageParams.find(key);
    // A missing key is ignored.
    if (found != values_.pageParams.end()) values_.pageParams.erase(found);
}

std::shared_ptr<VIDuvuVezProtocol> KXSharedInstance::gameDelegate() const {
    std::lock_guard lock(mutex_);
    // lock gives a strong reference only while the game still holds the delegate, and null once it
    // is gone.
    return values_.gameDelegate.lock();
}

void KXSharedInstance::setGameDelegate(const std::shared_ptr<VIDuvuVezProtocol>& delegate) {
    std::lock_guard lock(mutex_);
    values_.gameDelegate = delegate;
}

std::string KXSharedInstance::currURLStr() const { return read(&Values::currURLStr); }
void KXSharedInstance::setCurrURLStr(std::string url) { write(&Values::currURLStr, std::move(url)); }
std::string KXSharedInstance::currBusinessName() const { return read(&Values::currBusinessName); }
void KXSharedInstance::setCurrBusinessName(std::string name) { write(&Values::currBusinessName, std::move(name)); }

std::vector<std::string> KXSharedInstance::needCaptchaArray() const { return read(&Values::needCaptchaArray); }

bool KXSharedInstance::needsCaptcha(std::string_view account) const {
    std::lock_guard lock(mutex_);
    const auto& list = values_.needCaptchaArray;
    // An exact, case-sensitive match on the whole account.
    return std::find(list.begin(), list.end(), account) != list.end();
}

void KXSharedInstance::addNeedCaptchaAccount(const std::string& account) {
    std::lock_guard lock(mutex_);
    auto& list = values_.needCaptchaArray;
    // A duplicate is ignored, so each account is listed at most once.
    if (std::find(list.begin(), list.end(), account) == list.end()) list.push_back(account);
}

void KXSharedInstance::removeNeedCaptchaAccount(std::string_view account) {
    std::lock_guard lock(mutex_);
    auto& list = values_.needCaptchaArray;
    // Remove-erase deletes every match; an account not in the list changes nothing.
    list.erase(std::remove(list.begin(), list.end(), account), list.end());
}

KXPayModel KXSharedInstance::payModel() const { return read(&Values::payModel); }
void KXSharedInstance::setPayModel(KXPayModel model) { write(&Values::payModel, std::move(model)); }
