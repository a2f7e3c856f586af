/*
 * Keeps a single overlay window for SDK pages and runs each page's slide in and out.
 * presentKXModalViewController builds a fresh window, puts the controller's view below the screen
 * and animates it up; its completion moves the status from presenting to shown.
 * dismissKXModalViewController animates the view back down; its completion tears the window down,
 * restores the key window and posts the exit notification. Each slide captures the current
 * presentation_ value, and cancelSlide bumps it, so a completion that ends after a newer present
 * or dismiss returns without effect.
 */
#include "sdk/web/KXWindow.h"

#include <mutex>

#include "platform/foundation/Clock.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sdk/core/KXLogController.h"
#include "sdk/core/KXNotificationUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXWebViewController.h"

namespace {

// sharedIns fills this holder lazily.
std::unique_ptr<KXWindow>& instance() {
    // Never destroyed: at exit its page must not outlive the web engine it belongs to.
    static auto* window = new std::unique_ptr<KXWindow>;
    return *window;
}

// Empty until setUpdateTipsWindowHook is called; resetForTesting empties it again.
std::function<void()>& tipsHook() {
    static std::function<void()> hook;
    return hook;
}

using platform::ui::Rect;

Rect screenBounds() { return platform::ui::Application::shared().screenBounds(); }

// Where a page shown at `up` waits out of sight: one page height further down, as the player
// sees the page (in landscape the page's down is across the upright screen).
Rect belowScreen(const platform::ui::View& page, const Rect& up) {
    // Subtracting the transformed origin cancels any translation, so only the turned down vector
    // moves the frame. Example: with an identity transform and a page height of 568, up
    // (0,0,320,568) becomes (0,568,320,568). With a quarter turn the same vector points along x,
    // so the page waits off a side of the upright screen.
    const platform::ui::AffineTransform& turn = page.transform();
    const platform::ui::Point origin = turn.apply(platform::ui::Point{0, 0});
    const platform::ui::Point down = turn.apply(platform::ui::Point{0, page.bounds().height()});
    return {up.x() + down.x - origin.x, up.y() + down.y - origin.y, up.width(), up.height()};
}

}  // namespace

// The frame is set after the rotation, so the screen rectangle is what the turned view covers.
void KXWindow::fitToScreen(platform::ui::View& page) {
    const int orientation = KXOrientationUtil::interfaceOrientationOfKXOrientation();
    page.setTransform(
        platform::ui::AffineTransform::rotation(KXOrientationUtil::rotationOfInterfaceOrientation(orientation)));
    page.setFrame(screenBounds());
}

KXWindow& KXWindow::sharedIns() {
    // Created on the first call; every later call returns the same object.
    if (!instance()) instance().reset(new KXWindow());
    return *instance();
}

void KXWindow::resetForTesting() {
    KXWindow& window = sharedIns();
    // Cancelling first bumps presentation_, so a pending slide completion can no longer act on the
    // cleared state.
    window.cancelSlide();
    if (window.kxWindow_) window.kxWindow_->setHidden(true);
    window.kxWindow_.reset();
    window.rootViewController_.reset();
    window.isStatusBarHidden_ = true;
    window.sdkStatus_.store(kStatusNone);
    tipsHook() = nullptr;
}

void KXWindow::setUpdateTipsWindowHook(std::function<void()> hook) { tipsHook() = std::move(hook); }

void KXWindow::updateTipsWindow() {
    // The hook is copied before it is called, so a hook that replaces itself does not destroy the
    // function that is running.
    if (const std::function<void()> hook = tipsHook()) hook();
}

void KXWindow::cancelSlide() {
    ++presentation_;
    if (slide_) {
        // Moved out first, so slide_ is already empty while the local keeps the animation alive
        // through cancel().
        std::shared_ptr<platform::ui::ViewAnimation> slide = std::move(slide_);
        slide->cancel();
    }
}

void KXWindow::initWin() {
    // The previous window is hidden before it is replaced.
    if (kxWindow_) kxWindow_->setHidden(true);
    kxWindow_ = std::make_shared<platform::ui::Window>(screenBounds());
    // Over the whole screen as the device holds it, whichever way the game turns the picture;
    // the page inside is turned to the SDK's orientation (fitToScreen).
    kxWindow_->setInDeviceCoordinates(true);
    kxWindow_->setBackgroundColor(platform::ui::Color::clear());
    kxWindow_->setUserInteractionEnabled(true);
    kxWindow_->setWindowLevel(platform::ui::kWindowLevelNormal + kWindowLevel);
}

void KXWindow::presentKXModalViewController(std::shared_ptr<platform::ui::ViewController> controller) {
    // A null controller does nothing: no notification and no state change.
    if (!controller) return;
    KXNotificationUtil::postNotificationName("kxg_sdk_msg_sdk_enter");
    // A page still up is replaced: its slide must not finish over the new one.
    const int32_t status = sdkStatus_.load();
    const bool replacing = status == kStatusPresenting || status == kStatusShown;
    cancelSlide();
    initWin();
    platform::ui::Application& app = platform::ui::Application::shared();
    // When replacing, the bar is already hidden by the SDK: keep what the game had.
    if (!replacing) isStatusBarHidden_ = app.isStatusBarHidden();
    app.setStatusBarHidden(true);
    sdkStatus_.store(kStatusPresenting);
    rootViewController_ = controller;
    kxWindow_->makeKeyAndVisible();
    kxWindow_->setRootViewController(controller);
    // Only a KXWebViewController gets viewDidAppear.
    if (auto page = std::dynamic_pointer_cast<KXWebViewController>(controller)) page->viewDidAppear();

    const std::shared_ptr<platform::ui::View>& view = controller->view();
    // Taps stay off until presentKXWindowAnimationEnd turns them back on.
    view->setUserInteractionEnabled(false);
    fitToScreen(*view);
    // After fitToScreen, this is the full-screen frame the slide ends on.
    const Rect up = view->frame();
    view->setFrame(belowScreen(*view, up));
    const uint64_t presentation = presentation_;
    slide_ = platform::ui::ViewAnimation::animateFrame(
        view, up, platform::fromSeconds(kSlideSeconds), [this, presentation](bool finished) {
            if (finished) presentKXWindowAnimationEnd(presentation);
        });
    updateTipsWindow();
}

void KXWindow::presentKXWindowAnimationEnd(uint64_t presentation) {
    // Example: a dismissal started mid-slide bumped presentation_ and set dismissing, so this
    // completion returns.
    if (presentation != presentation_ || sdkStatus_.load() != kStatusPresenting) return;
    slide_.reset();
    sdkStatus_.store(kStatusShown);
    if (rootViewController_) rootViewController_->view()->setUserInteractionEnabled(true);
}

void KXWindow::dismissKXWindow() {
    // With nothing presented, root is null: neither branch below runs, and only the log steps do.
    const std::shared_ptr<platform::ui::ViewController> root = rootViewController_;
    dismissKXModalViewController(root);
}

void KXWindow::dismissKXModalViewController(const std::shared_ptr<platform::ui::ViewController>& controller) {
    if (controller && controller == rootViewController_) {
        cancelSlide();
        sdkStatus_.store(kStatusDismissing);
        const std::shared_ptr<platform::ui::View>& view = controller->view();
        // Resetting to the full-screen frame makes a dismissal that cancelled a half-done
        // presentation slide start from the shown position.
        fitToScreen(*view);
        view->setUserInteractionEnabled(false);
        const uint64_t presentation = presentation_;
        slide_ = platform::ui::ViewAnimation::animateFrame(
            view, belowScreen(*view, view->frame()), platform::fromSeconds(kSlideSeconds),
            [this, presentation](bool finished) {
                if (finished) dismissKXWindowAnimationEnd(presentation);
            });
        // The game's status bar state comes back as the slide starts, not when it ends.
        platform::ui::Application::shared().setStatusBarHidden(isStatusBarHidden_);
        KXSharedInstance& shared = KXSharedInstance::sharedIns();
        shared.setCurrShowNodeType(KXSharedInstance::kNodeNone);
        shared.setCurrBusinessName("");
    } else if (controller && controller->isViewLoaded()) {
        controller->view()->removeFromSuperview();
    }
    KXLogController::cleanExpiredLogFiles();
    KXLogController::uploadLogFiles();
}

void KXWindow::dismissKXWindowAnimationEnd(uint64_t presentation) {
    // Ignores a completion that a later present or dismiss has overtaken.
    if (presentation != presentation_ || sdkStatus_.load() != kStatusDismissing) return;
    slide_.reset();
    if (rootViewController_) {
        const std::shared_ptr<platform::ui::View>& view = rootViewController_->view();
        view->setUserInteractionEnabled(true);
        view->removeFromSuperview();
    }
    if (kxWindow_) {
        kxWindow_->setHidden(true);
        kxWindow_->setRootViewController(nullptr);
    }
    kxWindow_.reset();
    rootViewController_.reset();
    sdkStatus_.store(kStatusDismissed);
    // Scanned back to front, so the last window in the list at exactly the normal level becomes
    // key; if there is none, the key window is left as it is.
    const std::vector<platform::ui::Window*> windows = platform::ui::Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->windowLevel() == platform::ui::kWindowLevelNormal) {
            (*it)->makeKeyAndVisible();
            break;
        }
    }
    KXSharedInstance::sharedIns().setCurrURLStr("");
    updateTipsWindow();
    KXNotificationUtil::postNotificationName("kxg_sdk_msg_sdk_exit");
}
