/*
 * Keeps shown dialogs in shown_, ordered bottom to top, each with a window once the host has a
 * screen. present moves a dialog to the back (the top) and creates or re-raises its window. remove
 * and the destructor detach the dialog's view and hide its window. The input operations act on the
 * last entry, and the key operations also need its field to be first responder.
 */
#include "platform/ui/TextEntryHost.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform::ui {

// Hides every dialog still shown so that its view leaves its window. The shared pointers are
// released with shown_ afterwards.
TextEntryHost::~TextEntryHost() {
    for (Shown& shown : shown_)
        hide(shown);
}

// Dialogs already shown headless get a window only the next time they are presented.
void TextEntryHost::showOnScreen(const Rect& screen) {
    screen_ = screen;
}

Window* TextEntryHost::windowOf(const TextEntryDialog& dialog) const {
    for (const Shown& shown : shown_)
        if (shown.dialog.get() == &dialog) return shown.window.get();
    return nullptr;
}

void TextEntryHost::hide(Shown& shown) {
    shown.dialog->dialogView()->removeFromSuperview();
    if (shown.window) shown.window->setHidden(true);
}

void TextEntryHost::present(std::shared_ptr<TextEntryDialog> dialog) {
    if (!dialog) return;
    // A new entry starts without a window. An entry already shown is taken out with its window and
    // pushed back at the end below, so a dialog never appears twice.
    Shown shown{dialog, nullptr};
    auto found =
        std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.dialog == dialog; });
    if (found != shown_.end()) {
        shown = std::move(*found);
        shown_.erase(found);
    }
    if (screen_) {
        // The dialog's view is added only when the window is created, because a reused window
        // already holds it.
        if (!shown.window) {
            shown.window = std::make_shared<Window>(*screen_);
            shown.window->addSubview(dialog->dialogView());
        }
        // Showing again puts the window on top of its level.
        shown.window->setHidden(true);
        shown.window->setHidden(false);
    }
    shown_.push_back(std::move(shown));
}

void TextEntryHost::remove(const TextEntryDialog& dialog) {
    auto found =
        std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.dialog.get() == &dialog; });
    if (found == shown_.end()) return;
    // Kept alive until its view and window are gone.
    Shown shown = std::move(*found);
    shown_.erase(found);
    hide(shown);
}

bool TextEntryHost::isShown(const TextEntryDialog& dialog) const {
    return std::any_of(shown_.begin(), shown_.end(),
                       [&](const Shown& s) { return s.dialog.get() == &dialog; });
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
    // For u"a😀" there are three code units: 'a' goes in alone, then the high surrogate 0xD83D goes
    // in with its low surrogate, so insertText is called twice. A lone surrogate goes in by
    // itself.
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        if (i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            n = 2;
        // insertText runs before the &&, so every character is tried even after one is refused.
        // The result is false if any character was refused.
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

// The buttons need no first responder. The answer is true whenever a dialog is shown, whatever the
// action did.
bool TextEntryHost::pressConfirm() {
    if (shown_.empty()) return false;
    // The press may take the dialog away; it lives until the press is over.
    std::shared_ptr<TextEntryDialog> top = shown_.back().dialog;
    top->confirmButton().sendAction();
    return true;
}

bool TextEntryHost::pressCancel() {
    if (shown_.empty()) return false;
    std::shared_ptr<TextEntryDialog> top = shown_.back().dialog;
    top->cancelButton().sendAction();
    return true;
}

// Answers true whenever a dialog is shown, without checking whether the field became first
// responder.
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
