// TextViewController: one named text-entry dialog of the input API: a title, a one-line
// field (masked when secret) and a confirm and a cancel button, shown over the game view.
//
// The confirmed text starts as the default text. Confirm copies the field into it and
// takes the dialog away; cancel puts it back into the field and takes the dialog away; the
// return key or a tap on the dialog outside the field only hides the keyboard.
//
// The typing filter refuses an insertion at or beyond the maximum length, any inserted
// character outside the character class (1 digits, 2 letters, low two bits 3 digits or
// letters, anything else no restriction), and any change that would make the text longer
// than the maximum; deletions are always allowed. Style and minimum length are kept and
// not used. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/TextEntryHost.h"
#include "platform/ui/TextField.h"

namespace platform::ui {
class Button;
class Label;
class View;
}  // namespace platform::ui

class TextViewController : public platform::ui::TextEntryDialog,
                           public platform::ui::TextFieldDelegate,
                           public std::enable_shared_from_this<TextViewController> {
  public:
    // Interface orientations the dialog allows.
    static constexpr int kOrientationPortrait = 1;
    static constexpr int kOrientationPortraitUpsideDown = 2;
    static constexpr int kOrientationLandscapeRight = 3;

    // The layout reads the screen size in points: width and height in pixels over the
    // content scale, and the orientation setting.
    struct ScreenInfo {
        int screenW = 0;
        int screenH = 0;
        double contentScale = 1;
        int orientation = 0;
    };

    static std::shared_ptr<TextViewController> textWithInputInfo(std::u16string title,
                                                                 std::u16string defaultInputText, int style,
                                                                 int minLength, int maxLength,
                                                                 int constraints, bool ispassword);
    ~TextViewController() override;

    // The confirmed text.
    const std::u16string& getText() const { return tempInputText; }

    // Shows the dialog on the host (bringing it to the front when shown already), lays out
    // its view on the first showing, and brings up the keyboard.
    void show(const std::shared_ptr<platform::ui::TextEntryHost>& host, const ScreenInfo& screen);
    // Confirm and cancel, as the buttons do.
    void sure();
    void returnSubView();
    void hideKeyBoard();
    // Orientations the dialog may be shown in.
    std::vector<int> supportedInterfaceOrientations() const;

    bool shouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                std::u16string_view replacement) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;

    // --- TextEntryDialog.
    std::shared_ptr<platform::ui::View> dialogView() override;
    platform::ui::TextField& entryField() override { return *textField; }
    platform::ui::Button& confirmButton() override { return *sure_; }
    platform::ui::Button& cancelButton() override { return *back; }
    void tappedOutsideField() override { hideKeyBoard(); }

    const std::u16string& title() const { return inputTitle; }
    platform::ui::Label& titleLabel() { return *tilelable; }
    bool isPassword() const { return ispassword; }
    int maxLength() const { return inputMaxLength; }
    int limitRule() const { return inputLimit; }

  private:
    TextViewController() = default;
    void makeViews();
    void loadView(const ScreenInfo& screen);
    // Whether one character (a code point) passes the character class rule.
    bool allowedCharacter(char32_t c) const;

    std::shared_ptr<platform::ui::View> view_;
    std::shared_ptr<platform::ui::Label> tilelable;
    std::shared_ptr<platform::ui::TextField> textField;
    std::shared_ptr<platform::ui::Button> sure_;
    std::shared_ptr<platform::ui::Button> back;
    bool loaded_ = false;
    std::weak_ptr<platform::ui::TextEntryHost> host_;

    std::u16string inputTitle;
    std::u16string inputText;
    std::u16string tempInputText;
    int inputStyle = 0;
    int inputMinLength = 0;
    int inputMaxLength = 0;
    int inputLimit = 0;
    bool ispassword = false;
    int orientation_ = 0;
};
