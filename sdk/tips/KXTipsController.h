// KXTipsController: the owner of one tip banner of one kind. It decides whether there is
// anything to show, slides the banner in, ends it by timer, tap or button, opens its link,
// keeps the stored message's state, writes the kind's stat records, and tells its delegate
// (the sequencer) when the next banner may come, after the blank period. The kinds override
// show and the banner's reports. Main thread only; made with std::make_shared through the
// factory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PerformTarget.h"
#include "sdk/tips/KXTipsView.h"

class KXTipsController;

class KXTipsControllerDelegate {
  public:
    virtual ~KXTipsControllerDelegate() = default;
    virtual void onTipsFinish() = 0;
    virtual void resetController() {}
    // The blank period: onTipsFinish after the delay, for the controller still in charge; and
    // its cancellation when a banner slides out.
    virtual void scheduleTipsFinish(const KXTipsController& from, double seconds) = 0;
    virtual void cancelTipsFinish() = 0;
};

class KXTipsController : public KXTipsViewDelegate, public std::enable_shared_from_this<KXTipsController> {
  public:
    static constexpr const char* kSdkExit = "kxg_sdk_msg_sdk_exit";
    static constexpr const char* kUrlChange = "kx_notification_name_url_change";
    static constexpr double kSlideSeconds = 0.3;
    static constexpr double kShownAlpha = 0.95;

    // The kind's controller (0, 2, 3, 101, 102); null for other kinds.
    static std::shared_ptr<KXTipsController> tipsControllerWithType(int32_t type,
                                                                    std::weak_ptr<KXTipsControllerDelegate> delegate);

    KXTipsController(std::weak_ptr<KXTipsControllerDelegate> delegate, int32_t type);
    ~KXTipsController() override;

    virtual void show() = 0;
    // The logging-in banner becomes the welcome-back banner (welcome banners only).
    virtual void showWelcomeMsg() {}
    void tipsViewFadeIn();
    void tipsViewFadeOut(const std::shared_ptr<KXTipsView>& view, bool animated);
    // Starts the blank period.
    void didShowTipsFinish();
    virtual void onAutoFadeOut(KXTipsView& view);
    // Ends the banner at once (the sequencer replacing it).
    virtual void clearTips();

    void onShowFinished(KXTipsView& view) override;
    void onButtonTap(KXTipsView&) override { didShowTipsFinish(); }
    void onTap(KXTipsView&) override { didShowTipsFinish(); }

    // Opens the link with its message id filled in; true when a page was opened.
    bool openInWebViewWithTipsURL(const std::string& url);
    // The new address matches the link, its placeholders standing for anything.
    static bool isSameUrl(std::string_view newUrl, std::string_view link);
    void exitTipsView(const platform::Notification& notification);
    // The stored message of the kind to show now (for kind 3, of the sub-kind).
    static std::optional<KXTipsModel> getTipsModel(int32_t type, int32_t subType = 0);
    static void deleteCurrentTipsById(int32_t incrementId);
    static void updateTipsHaveDisplayById(int32_t incrementId);

    int32_t tipsType() const { return tipsType_; }
    const std::shared_ptr<KXTipsView>& tipsViewShowing() const { return tipsViewShowing_; }
    bool isShowing() const { return isShowing_; }
    bool isSuccess() const { return isSuccess_; }
    bool isTappedTips() const { return isTappedTips_; }
    const std::string& loadUrl() const { return loadUrl_; }

  protected:
    // Shows the tips window and makes the banner of the message.
    void makeBanner(const KXTipsModel& model, int32_t viewType, bool isNeedButton);
    // A page-view stat record "<key>_<message id>" with status "S".
    void writeStat(std::string_view key, std::string_view message) const;
    // Opens the link; when a page opened, waits for the player to leave it, else starts the
    // blank period. Logs the kind's two texts.
    void openLinkAndWait(const std::string& url, std::string_view openedLog, std::string_view notOpenedLog);
    void tellDelegateFinished();
    // From the main queue, onAutoFadeOut for the banner now showing after the delay.
    void scheduleAutoFadeOut(double seconds);
    std::shared_ptr<KXTipsControllerDelegate> delegate() const { return delegate_.lock(); }
    int32_t messageId() const;

    std::weak_ptr<KXTipsControllerDelegate> delegate_;
    int32_t tipsType_;
    std::shared_ptr<KXTipsView> tipsViewShowing_;
    bool isShowing_ = false;
    bool isSuccess_ = false;
    bool isTappedTips_ = false;
    std::string loadUrl_;
    platform::PerformTarget performs_;
    std::vector<platform::ObserverToken> pageObservers_;  // last member: dropped first
};

// Fills "{name}" placeholders of a link with the value, percent-encoded.
std::string replaceTipsPlaceholder(std::string_view url, std::string_view name, std::string_view value);
