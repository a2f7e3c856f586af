// KXWindow: the one overlay window SDK pages are shown in, above the game and the floating
// button. The window covers the whole screen (laid out on the upright device screen, as the
// tips and floating windows are), and the page's view inside it is turned to the SDK's
// orientation, so that a landscape page fills the landscape screen and takes every tap on it.
// A page's controller slides up from the bottom edge as the player sees it when presented and
// back down when dismissed (0.5 s each, on the run loop's clock, one page height: 320 points
// on a landscape phone); the status bar is hidden while the SDK is on
// screen; "kxg_sdk_msg_sdk_enter" and "kxg_sdk_msg_sdk_exit" tell the rest of the SDK and the
// game; afterwards the key-window role goes back to the game's window.
//
// A presentation while a page is up replaces it; the replaced page's slide then ends without
// effect, as does a presentation slide overtaken by a dismissal. Main thread only (sdkStatus
// may be read anywhere).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::ui {
class View;
class ViewAnimation;
class ViewController;
class Window;
}  // namespace platform::ui

class KXWindow {
  public:
    enum Status : int32_t {
        kStatusNone = 0,
        kStatusPresenting = 1,
        kStatusShown = 2,
        kStatusDismissing = 3,
        kStatusDismissed = 4,
    };
    static constexpr double kWindowLevel = 3;  // normal + 3
    static constexpr double kSlideSeconds = 0.5;

    static KXWindow& sharedIns();

    void presentKXModalViewController(std::shared_ptr<platform::ui::ViewController> controller);
    void dismissKXWindow();
    void dismissKXModalViewController(const std::shared_ptr<platform::ui::ViewController>& controller);

    bool isInSDK() const { return sdkStatus_.load() == kStatusShown; }
    int32_t sdkStatus() const { return sdkStatus_.load(); }
    void setSdkStatus(int32_t status) { sdkStatus_.store(status); }
    const std::shared_ptr<platform::ui::ViewController>& rootViewController() const { return rootViewController_; }
    const std::shared_ptr<platform::ui::Window>& kxWindow() const { return kxWindow_; }
    bool isStatusBarHidden() const { return isStatusBarHidden_; }
    void setIsStatusBarHidden(bool hidden) { isStatusBarHidden_ = hidden; }

    // Makes a fresh overlay window (screen-sized, clear, at level normal + 3).
    void initWin();
    // Lays a page's view over the whole upright screen, turned to the orientation the SDK lays
    // its pages out for: its bounds are the screen as the player sees the page.
    static void fitToScreen(platform::ui::View& page);
    // Lets the tips window re-fit over the SDK window (the tips sequencer's hook).
    void updateTipsWindow();
    static void setUpdateTipsWindowHook(std::function<void()> hook);

    // Back to a fresh instance (test support).
    static void resetForTesting();

  private:
    KXWindow() = default;
    void presentKXWindowAnimationEnd(uint64_t presentation);
    void dismissKXWindowAnimationEnd(uint64_t presentation);
    void cancelSlide();

    std::shared_ptr<platform::ui::Window> kxWindow_;
    std::shared_ptr<platform::ui::ViewController> rootViewController_;
    bool isStatusBarHidden_ = true;
    std::atomic<int32_t> sdkStatus_{kStatusNone};
    // Counts presentations and dismissals, so a slide that ends after either changes nothing.
    uint64_t presentation_ = 0;
    std::shared_ptr<platform::ui::ViewAnimation> slide_;
};
