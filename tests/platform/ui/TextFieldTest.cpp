/*
 * Tests text entry. TextField offers every user edit, measured in UTF-16 units, to its delegate
 * before applying it, while setText() bypasses the delegate. The field's label shows the text,
 * masked when secure, with a caret while the field is first responder. SdlKeyboard turns SDL text
 * and key events into edits for the top TextEntryHost dialog, or into insertText and pressKey
 * calls for a focused KeyInput view. route() sends input first to an attached host that has a
 * dialog up and otherwise to the focused view if it is shown in a window.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/Label.h"
#include "platform/ui/SdlKeyboard.h"
#include "platform/ui/TextEntryHost.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/window/SdlLibrary.h"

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

    // Records the proposed range and replacement, then lets `allow` decide whether the edit goes
    // ahead.
    bool shouldChangeCharacters(TextField&, TextRange range, std::u16string_view replacement) override {
        changes.push_back({range.location, range.length, std::u16string(replacement)});
        return allow;
    }
    // Counts Return presses and always accepts them.
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return true;
    }
};

// The emoji is a surrogate pair, so after "ab" (two units) it deletes as location 2, length 2. The
// text is then 4 units long, so the range {3, 50} is cut to length 1 at the end.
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
    // Return still reaches the delegate with the text empty.
    EXPECT_TRUE(field.returnKey());
    EXPECT_EQ(delegate.returns, 1);
}

// Masking gives one bullet per character, so the emoji becomes a single bullet and three
// characters make three. The label text is UTF-8 and gains "|" only while the field is first
// responder.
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

// With no dialog presented, every kind of input is refused.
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

// A hit at the button's centre returns the button itself rather than its title label.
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

namespace platform::ui {
namespace {

// A dialog of a field and two buttons that count their presses.
struct FakeDialog : TextEntryDialog {
    std::shared_ptr<View> view = std::make_shared<View>();
    std::shared_ptr<TextField> field = std::make_shared<TextField>();
    std::shared_ptr<Button> ok = std::make_shared<Button>(), cancel = std::make_shared<Button>();
    std::shared_ptr<View> dialogView() override { return view; }
    TextField& entryField() override { return *field; }
    Button& confirmButton() override { return *ok; }
    Button& cancelButton() override { return *cancel; }
    // Mimics a dialog that drops the keyboard when tapped outside its field.
    void tappedOutsideField() override { field->resignFirstResponder(); }
};

// The text event holds UTF-8 for "h" and "é". Each character is offered separately, which makes
// two changes.
TEST(SdlKeyboard, TextBackspaceAndReturnReachTheTopDialog) {
    TextEntryHost host;
    auto dialog = std::make_shared<FakeDialog>();
    RecordingDelegate delegate;
    dialog->field->setDelegate(&delegate);
    host.present(dialog);
    dialog->field->becomeFirstResponder();

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xC3\xA9");
    EXPECT_TRUE(SdlKeyboard::handle(text, host));
    EXPECT_EQ(dialog->field->text(), u"h\u00e9");
    EXPECT_EQ(delegate.changes.size(), 2u) << "one change per typed character";

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    EXPECT_TRUE(SdlKeyboard::handle(key, host));
    EXPECT_EQ(dialog->field->text(), u"h");
    key.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(SdlKeyboard::handle(key, host)) << "letters come as text, not as keys";
    key.key.keysym.sym = SDLK_RETURN;
    EXPECT_TRUE(SdlKeyboard::handle(key, host));
    EXPECT_EQ(delegate.returns, 1);

    // With the keyboard down nothing is typed.
    dialog->field->resignFirstResponder();
    EXPECT_FALSE(SdlKeyboard::handle(text, host));
    EXPECT_EQ(dialog->field->text(), u"h");
    // The delegate is destroyed before the dialog and host that keep the field, so it is detached
    // here first.
    dialog->field->setDelegate(nullptr);
}

// A view that takes the keyboard and keeps what it was sent.
struct KeyView : View, KeyInput {
    std::vector<std::string> texts;
    std::vector<Key> keys;
    std::vector<KeyModifiers> modifiers;
    void insertText(const std::string& text) override { texts.push_back(text); }
    void pressKey(Key key, KeyModifiers held) override {
        keys.push_back(key);
        modifiers.push_back(held);
    }
};

// Builds a key-down event with only the symbol and modifier mask set.
SDL_Event keyDown(SDL_Keycode sym, Uint16 mod) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = sym;
    key.key.keysym.mod = mod;
    return key;
}

// Left and right Control or Shift set the same flag, and Num Lock and Caps Lock are dropped.
// Editing keys are taken with or without modifiers. Plain or shifted letters and Control-Z are not
// taken.
TEST(SdlKeyboard, AViewGetsTheEditingKeysWithTheirModifiers) {
    constexpr KeyModifiers none, shift{.shift = true}, control{.control = true}, alt{.alt = true};
    constexpr KeyModifiers shiftControl{.shift = true, .control = true};
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        bool taken;
        Key key;
        KeyModifiers modifiers;
    } cases[] = {
        {SDLK_a, KMOD_LCTRL, true, Key::A, control},
        {SDLK_c, KMOD_RCTRL, true, Key::C, control},
        {SDLK_x, KMOD_LCTRL, true, Key::X, control},
        {SDLK_v, KMOD_LCTRL | KMOD_LSHIFT, true, Key::V, shiftControl},
        {SDLK_LEFT, KMOD_LSHIFT, true, Key::Left, shift},
        {SDLK_RIGHT, KMOD_LCTRL | KMOD_RSHIFT, true, Key::Right, shiftControl},
        {SDLK_HOME, KMOD_RSHIFT, true, Key::Home, shift},
        {SDLK_END, KMOD_LSHIFT | KMOD_NUM | KMOD_CAPS, true, Key::End, shift},
        {SDLK_BACKSPACE, KMOD_LCTRL, true, Key::Backspace, control},
        {SDLK_DELETE, KMOD_LALT, true, Key::Delete, alt},
        {SDLK_UP, KMOD_NONE, true, Key::Up, none},
        // Typed letters come as text; other shortcuts are not the page's.
        {SDLK_a, KMOD_NONE, false, {}, {}},
        {SDLK_a, KMOD_LSHIFT, false, {}, {}},
        {SDLK_z, KMOD_LCTRL, false, {}, {}},
    };
    for (const Case& c : cases) {
        KeyView view;
        EXPECT_EQ(SdlKeyboard::handle(keyDown(c.sym, c.mod), view), c.taken) << SDL_GetKeyName(c.sym);
        if (!c.taken) continue;
        ASSERT_EQ(view.keys.size(), 1u);
        EXPECT_EQ(view.keys[0], c.key) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(view.modifiers[0], c.modifiers) << SDL_GetKeyName(c.sym) << " " << c.mod;
    }
}

// In a dialog, Control-A and Control-V are refused. Control-Backspace deletes one character, and
// text still arrives.
TEST(SdlKeyboard, ModifiersLeaveADialogsTypingAsItWas) {
    TextEntryHost host;
    auto dialog = std::make_shared<FakeDialog>();
    host.present(dialog);
    dialog->field->becomeFirstResponder();
    dialog->field->setText(u"abc");

    EXPECT_FALSE(SdlKeyboard::handle(keyDown(SDLK_a, KMOD_LCTRL), host)) << "no select-all in a dialog";
    EXPECT_FALSE(SdlKeyboard::handle(keyDown(SDLK_v, KMOD_LCTRL), host));
    EXPECT_TRUE(SdlKeyboard::handle(keyDown(SDLK_BACKSPACE, KMOD_LCTRL), host));
    EXPECT_EQ(dialog->field->text(), u"ab") << "one character, as without the modifier";
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "C");
    EXPECT_TRUE(SdlKeyboard::handle(text, host));
    EXPECT_EQ(dialog->field->text(), u"abC");
}

// route() needs SDL video initialized and a window loaded. With no focused view it refuses input.
// Once the page has focus it receives text and editing keys, an attached host with a dialog up
// takes precedence, and after the dialog is removed text returns to the page.
TEST(SdlKeyboard, KeysGoToTheTopDialogElseToTheShownViewWithTheKeyboard) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The keyboard uses SDL only once a window has loaded it.
    ASSERT_NE(platform::sdl(), nullptr);
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto page = std::make_shared<KeyView>();
    window->addSubview(page);
    window->makeKeyAndVisible();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "ab");
    SDL_Event key{};
    key.type = SDL_KEYDOWN;

    EXPECT_FALSE(SdlKeyboard::route(text)) << "no view has the keyboard yet";
    KeyboardFocus::focus(page);
    EXPECT_TRUE(SdlKeyboard::route(text));
    key.key.keysym.sym = SDLK_LEFT;
    EXPECT_TRUE(SdlKeyboard::route(key));
    key.key.keysym.sym = SDLK_a;
    EXPECT_FALSE(SdlKeyboard::route(key)) << "letters come as text, not as keys";
    EXPECT_EQ(page->texts, std::vector<std::string>{"ab"});
    EXPECT_EQ(page->keys, std::vector<Key>{Key::Left});

    // A text-entry dialog that is up takes the keyboard first.
    auto host = std::make_shared<TextEntryHost>();
    auto dialog = std::make_shared<FakeDialog>();
    host->present(dialog);
    dialog->field->becomeFirstResponder();
    SdlKeyboard::attach(host);
    EXPECT_TRUE(SdlKeyboard::route(text));
    EXPECT_EQ(dialog->field->text(), u"ab");
    host->remove(*dialog);
    EXPECT_TRUE(SdlKeyboard::route(text));
    EXPECT_EQ(page->texts.size(), 2u);

    // A hidden view, or one out of its window, takes nothing.
    page->setHidden(true);
    EXPECT_FALSE(SdlKeyboard::route(text));
    page->setHidden(false);
    page->removeFromSuperview();
    EXPECT_FALSE(SdlKeyboard::route(text));
    EXPECT_EQ(page->texts.size(), 2u);

    // The window is hidden before SDL shuts down.
    window->setHidden(true);
    SDL_Quit();
}

}  // namespace
}  // namespace platform::ui
