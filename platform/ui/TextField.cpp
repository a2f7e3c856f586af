/*
 * Mirrors the field's UTF-16 text, secret flag and first-responder flag into a Label subview, and
 * every setter and accepted edit ends in refreshLabel. User edits all pass through
 * replaceCharacters, which clamps the range and asks the delegate before changing the text.
 * insertText and deleteBackward aim their ranges at the end of the text.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/foundation/Utf16.h"
#include "platform/ui/Label.h"

namespace platform::ui {

namespace {

bool isLeadSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isTrailSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

TextField::TextField() : TextField(Rect()) {}

TextField::TextField(const Rect& frame) : View(frame), label_(std::make_shared<Label>()) {
    // With interaction off, the label answers null to hit testing, so a tap lands on the field
    // itself and reaches its touchesEnded.
    label_->setUserInteractionEnabled(false);
    addSubview(label_);
    // The base constructor's setFrame ran before the label existed and without this override, so
    // the label is laid out here.
    didChangeBoundsSize();
}

void TextField::setText(std::u16string text) {
    text_ = std::move(text);
    refreshLabel();
}

void TextField::setSecureTextEntry(bool secure) {
    secure_ = secure;
    refreshLabel();
}

void TextField::becomeFirstResponder() {
    firstResponder_ = true;
    refreshLabel();
}

void TextField::resignFirstResponder() {
    firstResponder_ = false;
    refreshLabel();
}

void TextField::didChangeBoundsSize() {
    label_->setFrame(Rect(6, 0, bounds().width() > 12 ? bounds().width() - 12 : 0, bounds().height()));
}

void TextField::refreshLabel() {
    std::string shown = utf8FromUtf16(displayText());
    if (firstResponder_) shown += "|";
    label_->setText(std::move(shown));
}

std::u16string TextField::displayText() const {
    if (!secure_) return text_;
    std::u16string masked;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // A trail unit that follows a lead unit gets no mark of its own, so a surrogate pair shows
        // as one mask: a letter plus a pair (three units) gives two marks.
        if (isTrailSurrogate(text_[i]) && i > 0 && isLeadSurrogate(text_[i - 1])) continue;
        masked += u'\u2022';
    }
    return masked;
}

bool TextField::replaceCharacters(TextRange range, std::u16string_view replacement) {
    // Example with 5 units: {7, 3} becomes {5, 0}, an insertion at the end, and {3, 10} becomes
    // {3, 2}. The delegate sees the clamped range.
    range.location = std::min(range.location, text_.size());
    range.length = std::min(range.length, text_.size() - range.location);
    if (delegate_ && !delegate_->shouldChangeCharacters(*this, range, replacement)) return false;
    text_.replace(range.location, range.length, replacement);
    refreshLabel();
    return true;
}

bool TextField::insertText(std::u16string_view text) {
    return replaceCharacters({text_.size(), 0}, text);
}

bool TextField::deleteBackward() {
    if (text_.empty()) return false;
    std::size_t length = 1;
    if (text_.size() >= 2 && isTrailSurrogate(text_.back()) && isLeadSurrogate(text_[text_.size() - 2]))
        length = 2;
    return replaceCharacters({text_.size() - length, length}, u"");
}

bool TextField::returnKey() {
    return delegate_ ? delegate_->textFieldShouldReturn(*this) : true;
}

}  // namespace platform::ui
