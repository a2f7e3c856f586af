// VIDuvuVez: the SDK's face to the game, one per process. This holds the settings the game
// fills in before it starts the SDK; nothing checks their values, and the SDK reads them
// afresh at each use, so a later change takes effect at its next use. Any thread may read
// and write them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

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

    // Puts every setting back to its default (test support).
    static void resetForTesting();

  private:
    VIDuvuVez() = default;
    void reset();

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
