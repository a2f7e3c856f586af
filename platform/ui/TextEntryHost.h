// Where text-entry dialogs appear, and what a keyboard and a finger do to them.
//
// A dialog is a view with one text field and a confirm and a cancel button. Shown dialogs
// are kept in order (the last is on top) and alive until they are taken away. When the
// host has a window (the game view's), a dialog's view is added on top of that window's
// views, so touches reach the dialog and not the game below it; without one the host is
// headless and only keeps the order.
//
// The input operations act on the top dialog exactly as a real keyboard and finger do:
// typing, pasting and deleting go through the field's delegate (its typing filter), and
// the buttons run their actions. Tests and automation drive dialogs with them, and the
// desktop window feeds its keyboard text to them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace platform::ui {

class Button;
class TextField;
class View;
class Window;

class TextEntryDialog {
  public:
    virtual ~TextEntryDialog() = default;
    virtual std::shared_ptr<View> dialogView() = 0;
    virtual TextField& entryField() = 0;
    virtual Button& confirmButton() = 0;
    virtual Button& cancelButton() = 0;
    // A touch ended on the dialog outside its field and buttons.
    virtual void tappedOutsideField() = 0;
};

class TextEntryHost {
  public:
    // The window dialogs are added to (not owned); null for none (headless). Dialogs shown
    // already move to the new window.
    void setWindow(const std::shared_ptr<Window>& window);
    Window* window() const { return window_.lock().get(); }

    // Shows the dialog on top; a dialog already shown is brought to the front.
    void present(std::shared_ptr<TextEntryDialog> dialog);
    // Takes a shown dialog away; anything else is ignored.
    void remove(const TextEntryDialog& dialog);
    bool isShown(const TextEntryDialog& dialog) const;
    bool hasShownDialog() const { return !shown_.empty(); }
    const std::vector<std::shared_ptr<TextEntryDialog>>& shownDialogs() const { return shown_; }
    TextEntryDialog* topDialog() const { return shown_.empty() ? nullptr : shown_.back().get(); }

    // --- Keyboard and finger on the top dialog. Each answers false when there is no dialog,
    // when the keyboard is down (the field is not first responder) for the keys, or when the
    // field refused the change.
    // One change per character (a surrogate pair is one character).
    bool typeText(std::u16string_view text);
    // The whole text as one change.
    bool paste(std::u16string_view text);
    bool deleteBackward();
    bool pressReturn();
    bool pressConfirm();
    bool pressCancel();
    // A tap on the field brings up the keyboard; a tap elsewhere on the dialog, its own.
    bool tapField();
    bool tapOutsideField();

  private:
    TextField* focusedField() const;

    std::weak_ptr<Window> window_;
    std::vector<std::shared_ptr<TextEntryDialog>> shown_;
};

}  // namespace platform::ui
