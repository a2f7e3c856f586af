// The spinner's state: animating or not, and hidden while stopped when asked to be.
#include "platform/ui/ActivityIndicatorView.h"

namespace platform::ui {

namespace {

// The platform's natural sizes: a large spinner is 37 points square, the others 20.
Rect naturalFrame(ActivityIndicatorView::Style style) {
    const double side = style == ActivityIndicatorView::Style::WhiteLarge ? 37 : 20;
    return Rect(0, 0, side, side);
}

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(Style style) : View(naturalFrame(style)), style_(style) {
    View::setHidden(true);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) setHidden(hides);
}

}  // namespace platform::ui
