#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextEntryHost.h"
#include "platform/ui/TextField.h"

namespace platform::ui {
namespace {

// Records every proposed change and answers as told.
struct RecordingDelegate : TextFieldDelegate {
    struct Change {
        std::size_t location, length;
        std::u16string replacement;
    };
    std::vector<Change> changes;
    bool allow = true;
    int returns = 0;

    bool shouldChangeCharacters(TextField&, TextRange range, std::u16string_view replacement) override {
        changes.push_back({range.location, range.length, std::u16string(replacement)});
        return allow;
    }
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return true;
    }
};

TEST(TextField, EveryUserEditIsAProposedChange) {
    TextField field;
    RecordingDelegate delegate;
    field.setDelegate(&delegate);
    field.setText(u"ab\U0001F600");  // from code: no change proposed
    EXPECT_TRUE(delegate.changes.empty());

    EXPECT_TRUE(field.deleteBackward());
    ASSERT_EQ(delegate.changes.size(), 1u);
    EXPECT_EQ(delegate.changes[0].location, 2u) << "a surrogate pair goes as one character";
    EXPECT_EQ(delegate.changes[0].length, 2u);
    EXPECT_EQ(field.text(), u"ab");

    EXPECT_TRUE(field.insertText(u"cd"));
    EXPECT_EQ(delegate.changes.back().location, 2u);
    EXPECT_EQ(field.text(), u"abcd");

    // A range past the end is cut to the text.
    EXPECT_TRUE(field.replaceCharacters({3, 50}, u"X"));
    EXPECT_EQ(delegate.changes.back().length, 1u);
    EXPECT_EQ(field.text(), u"abcX");

    delegate.allow = false;
    EXPECT_FALSE(field.insertText(u"z"));
    EXPECT_FALSE(field.deleteBackward());
    EXPECT_EQ(field.text(), u"abcX") << "a refused change changes nothing";

    field.setText(u"");
    EXPECT_FALSE(field.deleteBackward()) << "nothing to delete";
    EXPECT_TRUE(field.returnKey());
    EXPECT_EQ(delegate.returns, 1);
}

TEST(TextField, LabelShowsMasksAndTheCaret) {
    TextField field(Rect(0, 0, 100, 30));
    field.setText(u"p\U0001F600w");
    EXPECT_EQ(field.textLabel().text(), "p\U0001F600w");
    field.setSecureTextEntry(true);
    EXPECT_EQ(field.displayText(), u"\u2022\u2022\u2022");
    field.becomeFirstResponder();
    EXPECT_EQ(field.textLabel().text(), "\u2022\u2022\u2022|");
    field.resignFirstResponder();
    EXPECT_EQ(field.textLabel().text(), "\u2022\u2022\u2022");
}

TEST(TextEntryHost, KeysNeedADialogWithItsKeyboardUp) {
    TextEntryHost host;
    EXPECT_FALSE(host.typeText(u"a"));
    EXPECT_FALSE(host.paste(u"a"));
    EXPECT_FALSE(host.deleteBackward());
    EXPECT_FALSE(host.pressReturn());
    EXPECT_FALSE(host.pressConfirm());
    EXPECT_FALSE(host.pressCancel());
    EXPECT_FALSE(host.tapField());
    EXPECT_FALSE(host.tapOutsideField());
    EXPECT_FALSE(host.hasShownDialog());
}

TEST(Button, TitleIsALabelThatTakesNoTouches) {
    Button button(Rect(0, 0, 80, 30));
    int pressed = 0;
    button.setAction([&] { ++pressed; });
    button.setTitle("OK");
    EXPECT_EQ(button.titleLabel().text(), "OK");
    EXPECT_EQ(button.hitTest({40, 15}), &button);
    button.sendAction();
    EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace platform::ui
