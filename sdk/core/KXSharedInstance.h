// KXSharedInstance: the one process-wide holder of what the SDK knows at run time: the
// session, the current user, the service hosts and server configuration from start-up,
// values SDK pages share, the pending payment request, the UI package update state and the
// SDK's long-lived windows.
//
// Any thread may read and write it: flags and numbers are atomics, and texts, lists,
// dictionaries and the payment request are handed out as copies taken under one lock. The
// first sharedIns may come from any thread (start-up runs on the game's SDK thread); the
// windows it makes are made on the main thread, at once when created there, else by a task
// posted to the main run loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/core/KXPayModel.h"
#include "sdk/core/KXUserModel.h"

class KXTipsWindow;  // the tips' (sdk/tips)
class VIDuvuVezProtocol;

class KXSharedInstance {
  public:
    // Values of currShowNodeType: which SDK page is up.
    enum NodeType : int32_t {
        kNodeNone = 0,
        kNodeLogin = 1,
        kNodePay = 2,
        kNodeUserCenter = 3,
        kNodeGameNotOpen = 4,
        kNodeAlphaCode = 5,
        kNodeTipsLink = 6,
        kNodeBusiness = 7,
    };

    // The single instance, made on first use; never destroyed.
    static KXSharedInstance& sharedIns();
    KXSharedInstance(const KXSharedInstance&) = delete;
    KXSharedInstance& operator=(const KXSharedInstance&) = delete;

    // --- Session. An empty sid is no session.
    std::string sid() const;
    void setSid(std::string sid);
    std::optional<KXUserModel> userModel() const;
    void setUserModel(std::optional<KXUserModel> user);

    // --- Hosts and server configuration from start-up (empty or null until set).
    std::string kxidHost() const;
    void setKxidHost(std::string host);
    std::string proxyHost() const;
    void setProxyHost(std::string host);
    std::string updateHost() const;
    void setUpdateHost(std::string host);
    std::string msgHost() const;
    void setMsgHost(std::string host);
    // Trusted domains whose pages may call native code; nullopt until start-up sets them.
    std::optional<std::vector<std::string>> whiteList() const;
    void setWhiteList(std::optional<std::vector<std::string>> domains);
    nlohmann::json clientConfig() const;
    void setClientConfig(nlohmann::json config);
    nlohmann::json logConfig() const;
    void setLogConfig(nlohmann::json config);
    nlohmann::json serverInitConfig() const;
    void setServerInitConfig(nlohmann::json config);

    // --- Values SDK pages share across page loads (a JSON object).
    nlohmann::json pageParams() const;
    // A missing key gives null.
    nlohmann::json pageParam(std::string_view key) const;
    void setPageParam(const std::string& key, nlohmann::json value);
    void removePageParam(std::string_view key);

    // --- The game's delegate for its own accounts; held weakly, never owned.
    std::shared_ptr<VIDuvuVezProtocol> gameDelegate() const;
    void setGameDelegate(const std::shared_ptr<VIDuvuVezProtocol>& delegate);

    // --- Flags and states.
    bool havedInit() const { return havedInit_.load(); }
    void setHavedInit(bool done) { havedInit_.store(done); }
    // UI package check interval in hours: -1 unset, 0 check on every reply.
    int32_t uiUpdateFreq() const { return uiUpdateFreq_.load(); }
    void setUiUpdateFreq(int32_t hours) { uiUpdateFreq_.store(hours); }
    // 0 initial, 1 check or download running, 2 downloaded, 3 applying, 4 no change or failed, 5 applied.
    int32_t uiUpdateState() const { return uiUpdateState_.load(); }
    void setUiUpdateState(int32_t state) { uiUpdateState_.store(state); }
    int32_t currShowNodeType() const { return currShowNodeType_.load(); }
    void setCurrShowNodeType(int32_t type) { currShowNodeType_.store(type); }
    bool isCpSetFloatHidden() const { return isCpSetFloatHidden_.load(); }
    void setIsCpSetFloatHidden(bool hidden) { isCpSetFloatHidden_.store(hidden); }

    // --- The page now shown.
    std::string currURLStr() const;
    void setCurrURLStr(std::string url);
    std::string currBusinessName() const;
    void setCurrBusinessName(std::string name);

    // --- Accounts whose next login must carry a captcha.
    std::vector<std::string> needCaptchaArray() const;
    bool needsCaptcha(std::string_view account) const;
    // Adds once; an account already listed stays where it is.
    void addNeedCaptchaAccount(const std::string& account);
    void removeNeedCaptchaAccount(std::string_view account);

    // --- The game's pending payment request, which the pay page reads (empty until the game
    // pays).
    KXPayModel payModel() const;
    void setPayModel(KXPayModel model);

    // --- Windows, made and changed on the main thread only. The tips banner's window, hidden
    // until a banner shows, made by the maker the tips install (KXTipsWindow::installMaker):
    // with the shared state, or by the first call on the main thread that finds none. Null
    // without a maker, and off the main thread until the main thread has made it.
    std::shared_ptr<KXTipsWindow> windowTips();
    using TipsWindowMaker = std::function<std::shared_ptr<KXTipsWindow>()>;
    // Takes the maker (kept across resets) and has the window made when there is none.
    void setTipsWindowMaker(TipsWindowMaker maker);

    // Puts every value back to its start and lets go of the database queues, so that a case
    // in a new home opens its own database (test support).
    static void resetForTesting();

  private:
    // What is read as copies under the lock.
    struct Values {
        std::string sid;
        std::optional<KXUserModel> userModel;
        std::string kxidHost, proxyHost, updateHost, msgHost;
        std::optional<std::vector<std::string>> whiteList;
        nlohmann::json clientConfig = nullptr;
        nlohmann::json logConfig = nullptr;
        nlohmann::json pageParams = nlohmann::json::object();
        nlohmann::json serverInitConfig = nullptr;
        std::weak_ptr<VIDuvuVezProtocol> gameDelegate;
        std::string currURLStr;
        std::string currBusinessName;
        std::vector<std::string> needCaptchaArray;
        KXPayModel payModel;
        std::shared_ptr<KXTipsWindow> windowTips;
    };

    KXSharedInstance();
    void reset();
    template <class T>
    T read(T Values::*field) const {
        std::lock_guard lock(mutex_);
        return values_.*field;
    }
    template <class T>
    void write(T Values::*field, T value) {
        std::lock_guard lock(mutex_);
        values_.*field = std::move(value);
    }
    // Makes the windows on the main thread, now or by a posted task.
    void makeWindows();
    // On the main thread: the tips window, when there is none and a maker.
    void makeTipsWindowIfNone();

    mutable std::mutex mutex_;
    Values values_;  // guarded by mutex_
    TipsWindowMaker tipsWindowMaker_;  // guarded by mutex_
    std::atomic<bool> havedInit_{false};
    std::atomic<int32_t> uiUpdateFreq_{-1};
    std::atomic<int32_t> uiUpdateState_{0};
    std::atomic<int32_t> currShowNodeType_{kNodeNone};
    std::atomic<bool> isCpSetFloatHidden_{false};
    // Counts resets, so a window task posted before a reset does nothing after it.
    std::atomic<uint64_t> generation_{0};
};
