/*
 * Builds each toast by wrapping the text, sizing a box around it and making it the current toast.
 * show then places it, subscribes it to the tab-bar notification and runs the fade-in, whose end
 * schedules the fade-out under the toast's perform target. retire undoes each of these steps, and
 * build calls it on the previous toast, which is how a replaced toast stops at once. Callbacks
 * hold the toast weakly, so one already released runs none of them.
 */
#include "sdk/web/KXPlume.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/TextMeasure.h"

using platform::ui::Rect;

namespace {

std::shared_ptr<KXPlume>& currentToast() {
    // Allocated and never freed, so the shared pointer is not destroyed even during static
    // destruction at exit.
    static auto* toast = new std::shared_ptr<KXPlume>;  // used until the process ends
    return *toast;
}

void logFrame(const char* prefix, const Rect& frame) {
    platform::Console::logf("%s frame:{{%g, %g}, {%g, %g}}", prefix, frame.x(), frame.y(), frame.width(),
                            frame.height());
}

}  // namespace

KXPlume::KXPlume(const Rect& frame) : View(frame) {}

// A toast released mid-fade stops its running animation.
KXPlume::~KXPlume() {
    if (animation_) animation_->cancel();
}

std::shared_ptr<KXPlume> KXPlume::sharedToast() {
    return currentToast();
}

void KXPlume::resetForTesting() {
    // Retired first, so no fade, timer or observation of the old toast runs after the reset.
    if (currentToast()) currentToast()->retire();
    currentToast().reset();
}

std::shared_ptr<KXPlume> KXPlume::sharedToastWithFrame(const Rect& frame) {
    // Only the slot changes here; this call does not retire the old toast, build does that before
    // calling it.
    currentToast() = std::make_shared<KXPlume>(frame);
    return currentToast();
}

std::shared_ptr<KXPlume> KXPlume::showWithText(const std::string& text,
                                               const std::shared_ptr<platform::ui::View>& parentView) {
    return showWithText(text, static_cast<float>(kDefaultLength), parentView);
}

std::shared_ptr<KXPlume> KXPlume::showWithText(const std::string& text, float length,
                                               const std::shared_ptr<platform::ui::View>& parentView) {
    // Without a parent nothing is built and the current toast stays as it is.
    if (!parentView) return nullptr;
    std::shared_ptr<KXPlume> toast = build(text, parentView);
    toast->setLength(length);
    parentView->addSubview(toast);
    // Starts at the 20-point offset even while the tab bar shows; it moves only on the next
    // tab-bar notification.
    toast->placeWithBottomOffset(kBottomOffset);
    toast->show();
    return toast;
}

std::shared_ptr<KXPlume> KXPlume::build(const std::string& text, const std::shared_ptr<platform::ui::View>& parent) {
    const double parentWidth = parent->bounds().width();
    // Text wraps at the parent's width less 40, with height in effect unbounded; the box adds 10
    // on each side. Example: text of 100 by 17 gives a 120 by 38 box, the minimum height beating
    // 37, with the label at (10, 10).
    const platform::ui::WrappedText wrapped = platform::ui::wrapText(text, kFontSize, {parentWidth - 40, 10000});
    const double w = wrapped.size.width, h = wrapped.size.height;
    const platform::ui::Size size{w + 20, std::max(h + 20, kMinimumHeight)};

    // Retired before the new toast takes the slot, so the old one leaves without fading.
    if (const std::shared_ptr<KXPlume> old = currentToast()) old->retire();

    std::shared_ptr<KXPlume> toast = sharedToastWithFrame(Rect(0, 0, size.width, size.height));
    toast->setParentView(parent);
    toast->setBackgroundColor({0, 0, 0, 0.8});
    toast->setCornerRadius(kCornerRadius);
    toast->setClipsToBounds(true);
    auto label = std::make_shared<platform::ui::Label>(
        Rect(std::floor((size.width - w) / 2), std::floor((size.height - h) / 2), w, h));
    label->setBackgroundColor(platform::ui::Color::clear());
    label->setTextColor(platform::ui::Color::white());
    label->setFontSize(kFontSize);
    label->setText(wrapped.text);
    toast->label_ = label;
    toast->addSubview(std::move(label));
    // Starts transparent; show fades it to 1.
    toast->setAlpha(0);
    logFrame("1", toast->frame());
    return toast;
}

void KXPlume::placeWithBottomOffset(double offset) {
    const std::shared_ptr<platform::ui::View> parent = parentView_;
    if (!parent) return;
    const Rect own = frame();
    // Centred across (floored to whole points), its bottom offset points above the parent's
    // bottom; a 120-wide toast in a 320-wide parent lands at x 100.
    const Rect placed(std::floor((parent->bounds().width() - own.width()) / 2),
                      parent->bounds().height() - own.height() - offset, own.width(), own.height());
    setFrame(placed);
    logFrame("2", placed);
}

void KXPlume::toastWithTabbar(const platform::Notification& notification) {
    // Anything but a true bool, no object included, counts as the bar hidden.
    const bool* showing = notification.objectAs<bool>();
    placeWithBottomOffset(showing != nullptr && *showing ? kBottomOffsetOverTabBar : kBottomOffset);
}

void KXPlume::show() {
    // shared_from_this needs the toast already owned by a shared pointer, which build's
    // make_shared gives.
    auto self = std::static_pointer_cast<KXPlume>(shared_from_this());
    // Registered with the toast as observer; retire removes it by the same pointer and name.
    platform::NotificationCenter::defaultCenter().addObserver(self, kTabBarShowingNotification,
                                                              &KXPlume::toastWithTabbar);
    std::weak_ptr<KXPlume> weak = self;
    animation_ = platform::ui::ViewAnimation::animateAlpha(self, 1, platform::fromSeconds(kFadeInSeconds),
                                                           [weak](bool finished) {
                                                               const auto toast = weak.lock();
                                                               // An interrupted fade-in (finished false), as when
                                                               // retire cancels it, schedules no fade-out.
                                                               if (!finished || !toast) return;
                                                               // Scheduled under the toast's perform target so
                                                               // retire can cancel it.
                                                               platform::RunLoop::main().performAfter(
                                                                   toast->performs_, "fadeOut",
                                                                   platform::fromSeconds(toast->length_),
                                                                   [weak] {
                                                                       if (auto t = weak.lock()) t->fadeOut();
                                                                   });
                                                           });
}

// Replaces the finished fade-in; only a fade-out that completes retires the toast.
void KXPlume::fadeOut() {
    std::weak_ptr<KXPlume> weak = std::static_pointer_cast<KXPlume>(shared_from_this());
    animation_ = platform::ui::ViewAnimation::animateAlpha(shared_from_this(), 0,
                                                           platform::fromSeconds(kFadeOutSeconds),
                                                           [weak](bool finished) {
                                                               const auto toast = weak.lock();
                                                               if (finished && toast) toast->retire();
                                                           });
}

void KXPlume::retire() {
    // Pending steps are cancelled first; the animation is moved out of its field before cancel, so
    // the field is already empty whatever cancel calls back into.
    platform::RunLoop::main().cancelPerforms(performs_);
    if (animation_) {
        const auto running = std::move(animation_);
        running->cancel();
    }
    platform::NotificationCenter::defaultCenter().removeObserver(this, kTabBarShowingNotification);
    // Only leaves its view; the slot may still hold it until a new toast replaces it.
    removeFromSuperview();
}
