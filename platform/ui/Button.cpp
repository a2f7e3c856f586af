/*
 * Builds a button around a white title label that is inset 4 points on each side, keeps that inset
 * as the bounds change, and sends the action when a touch ends inside the button.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Label.h"

namespace platform::ui {

Button::Button() : Button(Rect()) {}

Button::Button(const Rect& frame) : View(frame), titleLabel_(std::make_shared<Label>()) {
    titleLabel_->setUserInteractionEnabled(false);
    titleLabel_->setTextColor(Color::white());
    addSubview(titleLabel_);
    layoutTitle();
}

const std::string& Button::title() const {
    return titleLabel_->text();
}

void Button::setTitle(std::string title) {
    titleLabel_->setText(std::move(title));
}

void Button::touchesEnded(const Touch& touch) {
    if (pointInside(touch.locationInView(this))) sendAction();
}

void Button::didChangeBoundsSize() {
    layoutTitle();
}

void Button::layoutTitle() {
    // Widths of 8 or less give the label zero width instead of a negative one.
    titleLabel_->setFrame(Rect(4, 0, bounds().width() > 8 ? bounds().width() - 8 : 0, bounds().height()));
}

}  // namespace platform::ui
