// Where text-entry dialogs appear, and what a keyboard and a finger do to them.
//
// A dialog is a view with one text field and a confirm and a cancel button. Shown dialogs
// are kept in order (the last is on top) and alive until they are taken away. On screen,
// each shown dialog lies in a window of its own over the whole screen, above the game's
// window, so touches reach the dialog and not the game below it, and the screen's renderer
// draws it (its texts are labels); headless, the host only keeps the order.
//
// The input operations act on the top dialog exactly as a real keyboard and finger do:
// typing, pasting and deleting go through the field's delegate (its typing filter), and
// the buttons run their actions. Tests and automation drive dialogs with them, and the
// desktop window feeds its keyboard text to them.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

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
    // From now on, dialogs are shown in windows covering the screen (in points).
    void showOnScreen(const Rect& screen);
    bool isOnScreen() const { return screen_.has_value(); }
    // The screen dialogs cover on screen.
    const std::optional<Rect>& screen() const { return screen_; }
    // The window a shown dialog lies in; null headless or when not shown.
    Window* windowOf(const TextEntryDialog& dialog) const;

    // Shows the dialog on top; a dialog already shown is brought to the front.
    void present(std::shared_ptr<TextEntryDialog> dialog);
    // Takes a shown dialog away; anything else is ignored.
    void remove(const TextEntryDialog& dialog);
    bool isShown(const TextEntryDialog& dialog) const;
    bool hasShownDialog() const { return !shown_.empty(); }
    size_t shownCount() const { return shown_.size(); }
    TextEntryDialog* topDialog() const { return shown_.empty() ? nullptr : shown_.back().dialog.get(); }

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

    ~TextEntryHost();

  private:
    struct Shown {
        std::shared_ptr<TextEntryDialog> dialog;
        std::shared_ptr<Window> window;  // on screen only
    };

    TextField* focusedField() const;
    void hide(Shown& shown);

    std::optional<Rect> screen_;
    std::vector<Shown> shown_;
};

}  // namespace platform::ui
