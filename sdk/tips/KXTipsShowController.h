// KXTipsShowController: decides which tip banner is on screen and when. It shows the
// logging-in banner while an automatic login runs, holds the login result back until that
// banner has been up long enough, turns it into the welcome-back banner, fetches the stored
// tips after a delay and then runs their chain (change password, account protection,
// operator messages) one banner at a time with a blank period between.
//
// Every delayed step is a perform on the main run loop that hiddenTips cancels, and every
// hop through the main queue carries the generation it was made in: a reset or logout raises
// the generation, so nothing scheduled before it runs after it. One first-banner timer per
// generation. Main thread only; one instance for the process.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PerformTarget.h"
#include "platform/ui/ActivityOverlay.h"
#include "sdk/core/KXResult.h"
#include "sdk/tips/KXTipsController.h"

class KXTipsShowController : public KXTipsControllerDelegate,
                             public std::enable_shared_from_this<KXTipsShowController> {
  public:
    // The single instance; the first call also hands the login-finish hooks their sequencer.
    static std::shared_ptr<KXTipsShowController> shareTSController();
    static void resetForTesting();

    // Configuration, in seconds.
    static double loginTipsShowTime();
    static double getTipsInfoTime();
    static double firstTipsDisplayTime();

    void startShowLoginingTips();
    void loginFinished();
    void waitFinished();
    void setResult(KXResultPtr result) { result_ = std::move(result); }
    const KXResultPtr& result() const { return result_; }
    bool isLoginFromSDK() const { return isLoginFromSDK_; }
    void hiddenLoginTips();
    void resetController() override;
    void hiddenTips();
    void startshowTipsWithType(int32_t type);
    void updateTips();
    void startshowPasswordTips();
    void onTipsFinish() override;
    void scheduleTipsFinish(const KXTipsController& from, double seconds) override;
    void cancelTipsFinish() override;

    const std::shared_ptr<KXTipsController>& tipsController() const { return tipsController_; }
    int32_t currentUpdateId() const { return currentUpdateId_; }
    // Fits the tips window to the current banner (nothing without one).
    static void updateTipsWindowWithCurrMessageView();

    KXTipsShowController() = default;
    ~KXTipsShowController() override;

  private:
    void willUpdateTips();
    void checkTips(const platform::Notification& notification);
    void scheduleFirstBanner();
    // Runs fn on the next pass unless the generation changed or the sequencer is gone.
    void hop(std::function<void(KXTipsShowController&)> fn);
    void setFloatInteraction(bool enabled);
    void showOverlay();
    void hideOverlay();

    int32_t currentUpdateId_ = 0;
    int32_t firstBannerGeneration_ = -1;
    const void* runningFetch_ = nullptr;  // the fetch under way in updateTips
    std::shared_ptr<KXTipsController> tipsController_;
    bool isLoginFromSDK_ = false;
    bool isWaitFinished_ = false;
    bool isLoginFinished_ = false;
    KXResultPtr result_;
    std::unique_ptr<platform::ui::ActivityOverlay> overlay_;
    platform::PerformTarget performs_;
    platform::ObserverToken fetchFailure_;  // last member: dropped first
};
