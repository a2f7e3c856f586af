// KXPlume: the SDK's toast, a dark rounded box of white text near the bottom of a view that
// fades in (0.2 s), stays `length` seconds, and fades out (0.8 s), on the main run loop's
// clock. One toast exists at a time: a new one replaces the current one at once, without a
// fade, and nothing scheduled for the replaced toast runs afterwards. While it is up, the toast
// follows the web pages' tab bar ("KX_PLUME_MSG_IS_TABBAR_SHOWING", object a bool), sitting 44
// points above the bottom while the bar shows and 20 while it does not. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Notification.h"
#include "platform/foundation/PerformTarget.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

class KXPlume : public platform::ui::View {
  public:
    static constexpr const char* kTabBarShowingNotification = "KX_PLUME_MSG_IS_TABBAR_SHOWING";
    static constexpr double kDefaultLength = 1.5;
    static constexpr double kFadeInSeconds = 0.2;
    static constexpr double kFadeOutSeconds = 0.8;
    static constexpr double kFontSize = 14;
    static constexpr double kBottomOffset = 20;
    static constexpr double kBottomOffsetOverTabBar = 44;
    static constexpr double kMinimumHeight = 38;
    static constexpr double kCornerRadius = 5;

    explicit KXPlume(const platform::ui::Rect& frame);
    ~KXPlume() override;

    static std::shared_ptr<KXPlume> showWithText(const std::string& text,
                                                 const std::shared_ptr<platform::ui::View>& parentView);
    static std::shared_ptr<KXPlume> showWithText(const std::string& text, float length,
                                                 const std::shared_ptr<platform::ui::View>& parentView);
    // Lets the current toast go and makes a new one with the frame as the current toast.
    static std::shared_ptr<KXPlume> sharedToastWithFrame(const platform::ui::Rect& frame);
    // The current toast; null when none was made (or after the last one was let go for tests).
    static std::shared_ptr<KXPlume> sharedToast();
    static void resetForTesting();

    // Places the toast again for the tab bar's new state.
    void toastWithTabbar(const platform::Notification& notification);

    float length() const { return length_; }
    void setLength(float seconds) { length_ = seconds; }
    std::shared_ptr<platform::ui::View> parentView() const { return parentView_; }
    void setParentView(std::shared_ptr<platform::ui::View> view) { parentView_ = std::move(view); }
    platform::ui::Label& label() { return *label_; }
    // The toast's corner radius in points (clipped).
    double cornerRadius() const { return 5; }

  private:
    static std::shared_ptr<KXPlume> build(const std::string& text, const std::shared_ptr<platform::ui::View>& parent);
    void placeWithBottomOffset(double offset);
    void show();
    void fadeOut();
    // Stops every pending step and observation of this toast and takes it off its view.
    void retire();

    float length_ = static_cast<float>(kDefaultLength);
    std::shared_ptr<platform::ui::View> parentView_;
    std::shared_ptr<platform::ui::Label> label_;
    std::shared_ptr<platform::ui::ViewAnimation> animation_;
    platform::PerformTarget performs_;
};
