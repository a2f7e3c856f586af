// The loading overlay: building the backdrop in whole points and keeping one per view.
#include "platform/ui/ActivityOverlay.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/ui/TouchSinkView.h"
#include "platform/ui/ViewAnimation.h"

namespace platform::ui {

namespace {

// A length in whole points, cut toward zero as the layout's integer arithmetic expects.
int wholePoints(double length) {
    if (!std::isfinite(length)) return 0;
    return static_cast<int>(
        std::clamp(length, static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2)));
}

// The backdrop keeps the touches it takes, so the covered view never sees them.
using Backdrop = TouchSinkView;

// Takes every overlay backdrop out of the view's subtree (not the view itself).
void removeBackdropsIn(View& view) {
    for (;;) {
        View* found = nullptr;
        for (const auto& sub : view.subviews()) {
            found = sub->viewWithTag(ActivityOverlay::kBackdropTag);
            if (found != nullptr) break;
        }
        if (found == nullptr) return;
        found->removeFromSuperview();
    }
}

}  // namespace

ActivityOverlay::~ActivityOverlay() {
    hide();
}

void ActivityOverlay::show(const std::shared_ptr<View>& view, std::string text) {
    hide();
    if (!view) return;
    removeBackdropsIn(*view);

    const int w = wholePoints(view->bounds().width());
    const int h = wholePoints(view->bounds().height());
    const int top = (h - kSpinnerSide) / 2;

    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::WhiteLarge);
    spinner->setFrame(Rect((w - kSpinnerSide) / 2, top, kSpinnerSide, kSpinnerSide));
    spinner->startAnimating();

    // Placed as a 70-point line would be centred, so the 80-point label sits 5 points right.
    auto label = std::make_shared<Label>(Rect((w - 70) / 2, top + kSpinnerSide, kLabelWidth, kLabelHeight));
    label->setText(std::move(text));
    label->setTextColor(Color::white());
    label->setFontSize(kFontSize);
    label->setBackgroundColor(Color::clear());

    auto backdrop = std::make_shared<Backdrop>(Rect(0, 0, w, h));
    backdrop->setBackgroundColor(Color::black());
    backdrop->setAlpha(kBackdropAlpha);
    backdrop->setTag(kBackdropTag);
    backdrop->addSubview(spinner);
    backdrop->addSubview(label);
    view->addSubview(backdrop);

    backdrop_ = backdrop;
    spinner_ = spinner;
    label_ = label;
}

void ActivityOverlay::hide() {
    if (auto spinner = spinner_.lock()) spinner->stopAnimating();
    if (auto backdrop = backdrop_.lock()) backdrop->removeFromSuperview();
    backdrop_.reset();
    spinner_.reset();
    label_.reset();
}

void ActivityOverlay::hideAnimated() {
    const std::shared_ptr<View> backdrop = backdrop_.lock();
    if (!backdrop || !backdrop->superview()) return hide();
    backdrop_.reset();
    spinner_.reset();
    label_.reset();
    backdrop->setUserInteractionEnabled(false);
    // Its superview keeps it until the fade ends; the animation holds it weakly.
    std::weak_ptr<View> fading = backdrop;
    ViewAnimation::animateAlpha(backdrop, 0, fromSeconds(kHideSeconds), [fading](bool) {
        if (auto view = fading.lock()) view->removeFromSuperview();
    });
}

bool ActivityOverlay::isShowing() const {
    const auto backdrop = backdrop_.lock();
    return backdrop && backdrop->superview() != nullptr;
}

View* ActivityOverlay::backdrop() const {
    return isShowing() ? backdrop_.lock().get() : nullptr;
}

ActivityIndicatorView* ActivityOverlay::spinner() const {
    return isShowing() ? spinner_.lock().get() : nullptr;
}

Label* ActivityOverlay::label() const {
    return isShowing() ? label_.lock().get() : nullptr;
}

}  // namespace platform::ui
