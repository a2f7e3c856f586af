#include "platform/ui/TextEntryHost.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform::ui {

void TextEntryHost::setWindow(const std::shared_ptr<Window>& window) {
    window_ = window;
    for (const auto& dialog : shown_) {
        if (window)
            window->addSubview(dialog->dialogView());
        else
            dialog->dialogView()->removeFromSuperview();
    }
}

void TextEntryHost::present(std::shared_ptr<TextEntryDialog> dialog) {
    if (!dialog) return;
    auto found = std::find(shown_.begin(), shown_.end(), dialog);
    if (found != shown_.end()) shown_.erase(found);
    shown_.push_back(dialog);
    // Adding again moves the view to the top.
    if (auto window = window_.lock()) window->addSubview(dialog->dialogView());
}

void TextEntryHost::remove(const TextEntryDialog& dialog) {
    auto found =
        std::find_if(shown_.begin(), shown_.end(), [&](const auto& d) { return d.get() == &dialog; });
    if (found == shown_.end()) return;
    // Kept alive until its view is out of the tree.
    std::shared_ptr<TextEntryDialog> keep = *found;
    shown_.erase(found);
    keep->dialogView()->removeFromSuperview();
}

bool TextEntryHost::isShown(const TextEntryDialog& dialog) const {
    return std::any_of(shown_.begin(), shown_.end(), [&](const auto& d) { return d.get() == &dialog; });
}

TextField* TextEntryHost::focusedField() const {
    TextEntryDialog* top = topDialog();
    if (!top || !top->entryField().isFirstResponder()) return nullptr;
    return &top->entryField();
}

bool TextEntryHost::typeText(std::u16string_view text) {
    TextField* field = focusedField();
    if (!field) return false;
    bool all = true;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        if (i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            n = 2;
        all = field->insertText(text.substr(i, n)) && all;
        i += n;
    }
    return all;
}

bool TextEntryHost::paste(std::u16string_view text) {
    TextField* field = focusedField();
    return field && field->insertText(text);
}

bool TextEntryHost::deleteBackward() {
    TextField* field = focusedField();
    return field && field->deleteBackward();
}

bool TextEntryHost::pressReturn() {
    TextField* field = focusedField();
    return field && field->returnKey();
}

bool TextEntryHost::pressConfirm() {
    TextEntryDialog* top = topDialog();
    if (!top) return false;
    top->confirmButton().sendAction();
    return true;
}

bool TextEntryHost::pressCancel() {
    TextEntryDialog* top = topDialog();
    if (!top) return false;
    top->cancelButton().sendAction();
    return true;
}

bool TextEntryHost::tapField() {
    TextEntryDialog* top = topDialog();
    if (!top) return false;
    top->entryField().becomeFirstResponder();
    return true;
}

bool TextEntryHost::tapOutsideField() {
    TextEntryDialog* top = topDialog();
    if (!top) return false;
    top->tappedOutsideField();
    return true;
}

}  // namespace platform::ui
