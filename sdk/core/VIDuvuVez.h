// VIDuvuVez: the SDK's face to the game, one per process. This holds the settings the game
// fills in before it starts the SDK; nothing checks their values, and the SDK reads them
// afresh at each use, so a later change takes effect at its next use. Any thread may read
// and write them.
//
// Its operations (VIDuvuVezOperations.cpp) start the SDK, log in, log out, pay, open the
// user centre and so on; each outcome reaches the game as a notification (KXGameNotifications.h)
// whose object is a KXResultPtr. initSDK runs on the game's SDK thread, the others on the main
// thread. What they need of the SDK's pages, views, tips and floating button goes through
// VIDuvuVezHooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "sdk/core/KXResult.h"
#include "sdk/core/KXUserModel.h"

namespace platform {
class Notification;
}
class VIDuvuVezProtocol;

class VIDuvuVez {
  public:
    static constexpr const char* kDefaultGameUserName = "游戏官方帐号";

    // The single instance, made on first use with the defaults; never destroyed.
    static VIDuvuVez& defaultSDK();
    VIDuvuVez(const VIDuvuVez&) = delete;
    VIDuvuVez& operator=(const VIDuvuVez&) = delete;

    int32_t cpId() const { return cpId_; }
    void setCpId(int32_t id) { cpId_ = id; }
    int32_t gameId() const { return gameId_; }
    void setGameId(int32_t id) { gameId_ = id; }
    std::string gameName() const;
    void setGameName(std::string name);
    // The packaged channel id (KXPackParamsController::getPackChannelId), read-only: the
    // value requests send as "channelId".
    std::string channelId() const;
    int32_t serverId() const { return serverId_; }
    void setServerId(int32_t id) { serverId_ = id; }
    bool allowGameUserLogin() const { return allowGameUserLogin_; }
    void setAllowGameUserLogin(bool allow) { allowGameUserLogin_ = allow; }
    // The game account's label on the login page; "游戏官方帐号" while empty.
    std::string gameUserName() const;
    void setGameUserName(std::string name);
    bool isDebug() const { return isDebug_; }
    void setIsDebug(bool debug) { isDebug_ = debug; }
    // 2 or more writes debug logs, 1 or more warn logs.
    int32_t logLevel() const { return logLevel_; }
    void setLogLevel(int32_t level) { logLevel_ = level; }
    bool allowChangeAccount() const { return allowChangeAccount_; }
    void setAllowChangeAccount(bool allow) { allowChangeAccount_ = allow; }
    bool isHidePayHistoryEntrance() const { return isHidePayHistoryEntrance_; }
    void setIsHidePayHistoryEntrance(bool hide) { isHidePayHistoryEntrance_ = hide; }
    // The SDK pages' orientation setting, 0-5 (KXOrientationUtil).
    int32_t orientation() const { return orientation_; }
    void setOrientation(int32_t orientation) { orientation_ = orientation; }
    bool isShowFloatButton() const { return isShowFloatButton_; }
    void setIsShowFloatButton(bool show) { isShowFloatButton_ = show; }
    // The floating button's start position; (-1, -1) when not given.
    std::pair<float, float> floatButtonPosition() const;
    void setFloatButtonPosition(float x, float y);
    bool crashLogEnable() const { return crashLogEnable_; }
    void setCrashLogEnable(bool enable) { crashLogEnable_ = enable; }
    bool updateUIEnable() const { return updateUIEnable_; }
    void setUpdateUIEnable(bool enable) { updateUIEnable_ = enable; }

    // --- Operations.
    // Starts the SDK: UI package, start-up controller, account migration, crash capture
    // (when crashLogEnable), login-finish handling, the floating button's window.
    void initSDK();
    // The shared session id.
    std::string sid() const;
    // Refused with "kxg_sdk_msg_exit_without_login" before start-up has ended; logs the last
    // account in automatically when it can, else shows the login page.
    void login();
    // login with the game's delegate for its own accounts (held weakly).
    void loginWithDelegate(const std::shared_ptr<VIDuvuVezProtocol>& delegate);
    // Needs no start-up: forgets the session and user, turns automatic login off and posts
    // "kxg_sdk_msg_logout" with success.
    void logout();
    // Drops the automatic login's request; no answer follows.
    void cancelRequest();
    // Refused (with "kxg_sdk_msg_pay_exit") unless started and logged in.
    void pay();
    void payWithPaymentInfo(const nlohmann::json& paymentInfo);
    // Refused (with "kxg_sdk_msg_user_center_exit") unless started and logged in.
    void enterUserCenter();
    void showFloatButton(bool show);
    // Sends "kxid.game.gameData" when there is a session, a category and content.
    void submitExtendDataWithType(const std::string& category, const nlohmann::json& content);
    void parseAliPayResultWithURL(const std::string& url, const std::string& application);
    // Hands an asynchronous game-account verification's result to the login controller.
    void postVerifyGameUserReuslt(const KXResultPtr& result);
    // The request envelope's "game" object.
    nlohmann::json getGameParams() const;
    // The automatic login's answer (object a KXResponseModelPtr).
    void onAutoLoginFinish(const platform::Notification& notification);
    // Before the login, pay and user-centre pages: while a UI update is being checked or
    // downloaded (uiUpdateFreq 0, uiUpdateState 1), shows the loading view and turns the
    // main run loop until the update ends, applying a finished download.
    void waitForUiUpdate();

    // Puts every setting back to its default and drops what the operations hold (test support).
    static void resetForTesting();

  private:
    struct Operations;

    VIDuvuVez();
    ~VIDuvuVez();
    void reset();
    // The refusal of an operation before start-up ("SDK未初始化") or, when asked, without a
    // session ("用户未登录"): posts the exit notification; true when refused.
    bool refuse(const char* operation, const char* exitNotification, bool needsLogin);
    // Sets the page now shown, waits for a UI update when asked, and shows the entry page.
    void showEntryPage(int32_t nodeType, const char* apiName, bool waitForUpdate);
    std::optional<KXUserModel> autoLoginUser() const;

    std::unique_ptr<Operations> ops_;

    std::atomic<int32_t> cpId_{0};
    std::atomic<int32_t> gameId_{0};
    std::atomic<int32_t> serverId_{0};
    std::atomic<bool> allowGameUserLogin_{false};
    std::atomic<bool> isDebug_{false};
    std::atomic<int32_t> logLevel_{0};
    std::atomic<bool> allowChangeAccount_{false};
    std::atomic<bool> isHidePayHistoryEntrance_{false};
    std::atomic<int32_t> orientation_{0};
    std::atomic<bool> isShowFloatButton_{false};
    std::atomic<bool> crashLogEnable_{true};
    std::atomic<bool> updateUIEnable_{true};

    mutable std::mutex mutex_;
    std::string gameName_;       // guarded by mutex_
    std::string gameUserName_;   // guarded by mutex_
    std::pair<float, float> floatButtonPosition_{-1.0f, -1.0f};  // guarded by mutex_
};
