/*
 * Holds the settings half of the process-wide SDK object. Numbers and flags are atomics read and
 * written without a lock. The two strings and the button position are copied in and out under
 * mutex_. channelId is never stored; it comes from the packaged parameters at each call.
 */
#include "sdk/core/VIDuvuVez.h"

#include "sdk/core/KXPackParamsController.h"

VIDuvuVez& VIDuvuVez::defaultSDK() {
    // Function-local static initialisation runs once, even when first calls race, and the object
    // is never deleted.
    static VIDuvuVez* instance = new VIDuvuVez;  // lives as long as the process
    return *instance;
}

std::string VIDuvuVez::gameName() const {
    std::lock_guard lock(mutex_);
    return gameName_;
}

void VIDuvuVez::setGameName(std::string name) {
    std::lock_guard lock(mutex_);
    gameName_ = std::move(name);
}

std::string VIDuvuVez::channelId() const {
    return KXPackParamsController::getPackChannelId();
}

std::string VIDuvuVez::gameUserName() const {
    std::lock_guard lock(mutex_);
    // The fallback is applied on reading, so setting an empty name brings back the default label.
    return gameUserName_.empty() ? std::string(kDefaultGameUserName) : gameUserName_;
}

void VIDuvuVez::setGameUserName(std::string name) {
    std::lock_guard lock(mutex_);
    gameUserName_ = std::move(name);
}

std::pair<float, float> VIDuvuVez::floatButtonPosition() const {
    std::lock_guard lock(mutex_);
    return floatButtonPosition_;
}

void VIDuvuVez::setFloatButtonPosition(float x, float y) {
    std::lock_guard lock(mutex_);
    floatButtonPosition_ = {x, y};
}

// The atomics need no lock. The lock guards only the three fields marked as guarded by mutex_.
void VIDuvuVez::reset() {
    cpId_ = 0;
    gameId_ = 0;
    serverId_ = 0;
    allowGameUserLogin_ = false;
    isDebug_ = false;
    logLevel_ = 0;
    allowChangeAccount_ = false;
    isHidePayHistoryEntrance_ = false;
    orientation_ = 0;
    isShowFloatButton_ = false;
    crashLogEnable_ = true;
    updateUIEnable_ = true;
    std::lock_guard lock(mutex_);
    gameName_.clear();
    gameUserName_.clear();
    floatButtonPosition_ = {-1.0f, -1.0f};
}
