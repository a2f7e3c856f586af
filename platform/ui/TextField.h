// A one-line text field: UTF-16 text with the cursor at its end, an optional secret mode
// that masks what is shown, and a delegate that may refuse each change before it happens.
//
// Every edit the user makes (a typed character, a paste, a delete) is one proposed change
// (a range of existing units and its replacement) that goes through the delegate first;
// setText from code goes around it. While the field is first responder the keyboard is up
// and typing reaches it. The text of a secret field is never written to the console.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/View.h"

namespace platform::ui {

class Label;
class TextField;

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

class TextFieldDelegate {
  public:
    virtual ~TextFieldDelegate() = default;
    // Whether the change may happen; allowed when there is no delegate.
    virtual bool shouldChangeCharacters(TextField& field, TextRange range,
                                        std::u16string_view replacement) = 0;
    // The return key was pressed.
    virtual bool textFieldShouldReturn(TextField& field) = 0;
};

class TextField : public View {
  public:
    TextField();
    explicit TextField(const Rect& frame);

    const std::u16string& text() const { return text_; }
    void setText(std::u16string text);
    // What the field shows: the text, or one mask character per character when secret.
    std::u16string displayText() const;

    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);
    // The label that shows the display text, with a caret while the keyboard is up.
    Label& textLabel() { return *label_; }

    // Not owned; the delegate outlives the field or clears itself.
    void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }

    bool isFirstResponder() const { return firstResponder_; }
    void becomeFirstResponder();
    void resignFirstResponder();

    // --- Edits as the user makes them. Each answers whether the change was made.
    // A proposed change; a range outside the text is cut to it.
    bool replaceCharacters(TextRange range, std::u16string_view replacement);
    // Inserts at the cursor (the end): one typed character or one paste.
    bool insertText(std::u16string_view text);
    // Removes the character before the cursor (a surrogate pair as one).
    bool deleteBackward();
    // The return key; the delegate decides what it does.
    bool returnKey();

    // A tap on the field makes it first responder.
    void touchesBegan(const Touch&) override {}
    void touchesEnded(const Touch&) override { becomeFirstResponder(); }

  protected:
    void didChangeBoundsSize() override;

  private:
    void refreshLabel();

    std::shared_ptr<Label> label_;
    std::u16string text_;
    bool secure_ = false;
    bool firstResponder_ = false;
    TextFieldDelegate* delegate_ = nullptr;
};

}  // namespace platform::ui
