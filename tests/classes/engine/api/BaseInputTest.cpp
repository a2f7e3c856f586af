/*
 * Tests the input API that scripts reach through one script page: touch queries answered from a
 * fake game view, and named text-entry dialogs shown through a TextEntryHost. Before each test the
 * InputApi fixture starts the script machine, resets BaseInput, installs a fresh host and the fake
 * view, and fixes the screen at 960 by 640 pixels. TearDown resets BaseInput and the machine
 * again, so no dialog table or view pointer outlives a test. Each script method is called by name
 * and JVM-style descriptor, so a test sees the API as a script does. The dialog tests drive the
 * host's keyboard, buttons and taps, then read the confirmed text back with "answer".
 */
#include <gtest/gtest.h>

#include "classes/engine/api/BaseInput.h"
#include "classes/engine/api/SysDef.h"
#include "classes/engine/api/TextViewController.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextEntryHost.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/classes/engine/api/FakeGameView.h"
#include "tests/classes/engine/api/ScriptCallFixture.h"

namespace {

using fixtures::ScriptArg;
using fixtures::ScriptCalls;
using platform::ui::TextEntryHost;

// Every call in this file goes to a method on this page.
constexpr const char* kPage = "scriptPages/InputCalls";
// A name, a title and a default text, then the max length, the typing filter limit and a secret
// flag, returning nothing.
constexpr const char* kAsk = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;IIZ)V";
constexpr const char* kAnswer = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kAnswerOr = "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
// Five ints (mask, x, y, w, h) returning a boolean, shared by the "point" and "pointer" queries.
constexpr const char* kRect = "(IIIII)Z";

class InputApi : public ::testing::Test {
  protected:
    void SetUp() override {
        ScriptCalls::startMachine();
        BaseInput::reset();
        host_ = std::make_shared<TextEntryHost>();
        BaseInput::setTextEntryHost(host_);
        BaseInput::setGameView(&view_);
        // The screen size is given in pixels; the layout test divides it by the view's scale to
        // get points.
        SysDef::setScreenW(960);
        SysDef::setScreenH(640);
    }
    void TearDown() override {
        BaseInput::reset();
        // BaseInput only holds the address of view_, which is destroyed with the fixture, so the
        // pointer is cleared here.
        BaseInput::setGameView(nullptr);
        PageRunner::resetMachine();
    }

    static fixtures::ScriptResult call(const char* name, const char* desc,
                                       std::initializer_list<ScriptArg> args = {}) {
        // The result is read back as an int, text, an int array or an object, depending on the
        // descriptor's return type.
        return ScriptCalls::call(kPage, name, desc, args);
    }
    // Returns the last confirmed text stored under the name, not what the field holds right now.
    static std::string answer(const char* name) { return call("answer", kAnswer, {name}).text(); }
    // By default a dialog takes 16 characters, uses limit 0 and is not secret; the flag goes as 1
    // or 0 because the Z slot takes an int.
    static void ask(const char* name, const char* title, const char* text, int max = 16, int limit = 0,
                    bool secret = false) {
        call("ask", kAsk, {name, title, text, max, limit, secret ? 1 : 0});
    }
    // Reads the live field of the dialog on top, unconfirmed typing included.
    std::u16string fieldText() const { return host_->topDialog()->entryField().text(); }

    fixtures::FakeGameView view_;
    std::shared_ptr<TextEntryHost> host_;
    // Collects console lines written during the test, so a test can check what was or was not
    // logged.
    platform::ConsoleCapture console_;
};

// --- Touches ---------------------------------------------------------------------

TEST_F(InputApi, PointQueriesReadTheTouchWithEdgesIncluded) {
    // The touch begins at (10,10) and moves to (20,30); the queries test the current position,
    // (20,30).
    view_.began(10, 10);
    view_.moved(20, 30);
    struct Case {
        const char* method;
        int mask, x, y, w, h;
        bool hit;
    };
    // Both edges count: with x 0 and w 20 the range is 0 to 20, so 20 hits but w 19 misses;
    // likewise y 31 misses 30. After a began followed by a move, masks 1 and 8 both match here,
    // while 2 matches nothing.
    const Case cases[] = {
        {"point", 1, 0, 0, 20, 30, true},   // right and bottom edges included
        {"point", 1, 20, 30, 5, 5, true},   // left and top edges included
        {"point", 8, 0, 0, 20, 30, true},   // moved
        {"point", 2, 0, 0, 20, 30, false},  // no such flag
        {"point", 1, 0, 0, 19, 30, false},  // just outside
        {"point", 1, 0, 31, 100, 100, false}, {"pointer", 3, 0, 0, 20, 30, true},
    };
    // Each failure message names the method, the mask and the rectangle of the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(call(c.method, kRect, {c.mask, c.x, c.y, c.w, c.h}).asInt(), c.hit ? 1 : 0)
            << c.method << " mask " << c.mask << " (" << c.x << "," << c.y << "," << c.w << "," << c.h << ")";
    EXPECT_EQ(call("x", "()I").asInt(), 20);
    EXPECT_EQ(call("y", "()I").asInt(), 30);

    // After the end of the touch the position reads -1 and no rectangle hits.
    view_.ended();
    EXPECT_EQ(call("point", kRect, {1, 0, 0, 20, 30}).asInt(), 0) << "no touch after it ends";
    EXPECT_EQ(call("x", "()I").asInt(), -1);
}

TEST_F(InputApi, PointerActionWidensMaskOneToMoving) {
    // A moved touch without a began: only the moved flag is set.
    view_.moved(50, 50);
    EXPECT_EQ(call("point", kRect, {1, 0, 0, 100, 100}).asInt(), 0);
    EXPECT_EQ(call("pointer", kRect, {1, 0, 0, 100, 100}).asInt(), 1) << "mask 1 widened to 9";
    // Mask 3 holds bits 1 and 2 but not 8, so a touch carrying only the moved flag misses.
    EXPECT_EQ(call("pointer", kRect, {3, 0, 0, 100, 100}).asInt(), 0) << "mask 3 is not widened";
    EXPECT_EQ(view_.startX, 50) << "the moved position becomes the start";
}

TEST_F(InputApi, ClearStateHidesTheTouchUntilTheFrameEnds) {
    view_.began(10, 10);
    // The clear call hides the current touch for the rest of the frame, and the new touch that
    // follows is hidden too.
    call("clear", "()V");
    view_.began(12, 12);  // a new touch within the same frame
    // Mask 9 covers both the began and the moved flags, so this miss means the touch is hidden,
    // not that it is of another kind.
    EXPECT_EQ(call("point", kRect, {9, 0, 0, 100, 100}).asInt(), 0);
    EXPECT_EQ(call("pointer", kRect, {1, 0, 0, 100, 100}).asInt(), 0);
    EXPECT_EQ(call("x", "()I").asInt(), -1);
    EXPECT_EQ(call("y", "()I").asInt(), -1);
    view_.ended();
    // A touch ended while hidden leaves no release to report.
    EXPECT_EQ(call("release", "()[I").ints(), (std::vector<int32_t>{-1, -1, -1, -1}));
    // Ending the frame lifts the hiding, so the next began shows at once.
    view_.endFrame();
    view_.began(30, 40);
    EXPECT_EQ(call("x", "()I").asInt(), 30);

    call("reset", "()V");
    EXPECT_EQ(call("x", "()I").asInt(), -1);
    EXPECT_FALSE(view_.clear) << "resetPointer does not clear the state";
}

TEST_F(InputApi, ReleasePositionIsReportedOnce) {
    view_.began(10, 10);
    view_.moved(20, 30);
    view_.ended();
    // The array holds the end x and y, then the start x and y: began (10,10) and moved to (20,30)
    // give {20, 30, 10, 10}.
    EXPECT_EQ(call("release", "()[I").ints(), (std::vector<int32_t>{20, 30, 10, 10}));
    // Reading the release consumes it; a second read finds nothing.
    EXPECT_EQ(call("release", "()[I").ints(), (std::vector<int32_t>{-1, -1, -1, -1}));
    // While a touch is down its start stays readable.
    view_.began(5, 6);
    // While a touch is down, the end half is -1 and the start half is the began position, and
    // reading does not consume it.
    EXPECT_EQ(call("release", "()[I").ints(), (std::vector<int32_t>{-1, -1, 5, 6}));
    EXPECT_EQ(call("release", "()[I").ints(), (std::vector<int32_t>{-1, -1, 5, 6}));
}

TEST_F(InputApi, KeysAndMouseAnswerFixedValues) {
    // The argument 5 still yields {0, -1, -1, 0}.
    EXPECT_EQ(call("keysAndMouse", "(I)[I", {5}).ints(), (std::vector<int32_t>{0, -1, -1, 0}));
    // Sets SysDef's numeric soft-key flag from the boolean, which is passed as 1 or 0.
    call("numericKeys", "(Z)V", {1});
    EXPECT_TRUE(SysDef::isNum_SoftKey());
    call("numericKeys", "(Z)V", {0});
    EXPECT_FALSE(SysDef::isNum_SoftKey());
}

// With no view every query gives its no-touch value; clear and reset are called only to show that
// they run without a view.
TEST_F(InputApi, WithoutAGameViewThereIsNoTouch) {
    BaseInput::setGameView(nullptr);
    EXPECT_EQ(call("x", "()I").asInt(), -1);
    EXPECT_EQ(call("point", kRect, {9, 0, 0, 100, 100}).asInt(), 0);
    EXPECT_EQ(call("release", "()[I").ints(), (std::vector<int32_t>{-1, -1, -1, -1}));
    call("clear", "()V");
    call("reset", "()V");
}

// --- Dialogs ---------------------------------------------------------------------

TEST_F(InputApi, DialogLifecycleConfirmCancelAndReuse) {
    // The dialog is kept under the name "name" and shown through the host.
    ask("name", "Your name", "Bob");
    ASSERT_TRUE(host_->hasShownDialog());
    EXPECT_TRUE(BaseInput::isTextEntryShown());
    auto dialog = BaseInput::dialogNamed(u"name");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fieldText(), u"Bob");
    EXPECT_EQ(dialog->titleLabel().text(), "Your name");
    EXPECT_TRUE(dialog->entryField().isFirstResponder()) << "the keyboard comes up";
    EXPECT_EQ(answer("name"), "Bob") << "the confirmed text starts as the default";

    // The typed text goes after "Bob" in the field, but the stored answer changes only on confirm.
    EXPECT_TRUE(host_->typeText(u"by"));
    EXPECT_EQ(answer("name"), "Bob") << "typing is not confirming";
    EXPECT_TRUE(host_->pressConfirm());
    EXPECT_FALSE(host_->hasShownDialog());
    EXPECT_EQ(answer("name"), "Bobby");

    // Shown again under the same name: the first title and limits stay, with the last text.
    ask("name", "Other title", "x", 2, 1, true);
    EXPECT_EQ(BaseInput::dialogNamed(u"name"), dialog);
    EXPECT_EQ(dialog->titleLabel().text(), "Your name");
    EXPECT_EQ(fieldText(), u"Bobby");
    // The secret flag of the second ask is ignored, because the dialog keeps the limits of its
    // first ask.
    EXPECT_FALSE(dialog->isPassword());

    // Cancel puts the confirmed text back.
    EXPECT_TRUE(host_->typeText(u"!!"));
    EXPECT_EQ(fieldText(), u"Bobby!!");
    // Cancel puts the last confirmed text back into the field and leaves the answer as it was.
    EXPECT_TRUE(host_->pressCancel());
    EXPECT_FALSE(host_->hasShownDialog());
    EXPECT_EQ(dialog->entryField().text(), u"Bobby");
    EXPECT_EQ(answer("name"), "Bobby");

    // An empty field confirms as the empty string.
    ask("name", "", "");
    // The reused dialog shows "Bobby" again, so the loop deletes until deleteBackward reports
    // nothing left to delete.
    while (host_->deleteBackward()) {
    }
    host_->pressConfirm();
    EXPECT_EQ(answer("name"), "");
}

TEST_F(InputApi, ShowingTwiceBringsToFrontAndModeOtherThanZeroShowsNothing) {
    ask("a", "A", "1");
    ask("b", "B", "2");
    // Asking for "a" again brings its dialog to the front instead of showing a third one.
    ask("a", "A", "1");
    ASSERT_EQ(host_->shownCount(), 2u);
    EXPECT_EQ(host_->topDialog(), BaseInput::dialogNamed(u"a").get());

    // askWithMode takes a mode before the usual arguments; mode 1 makes no dialog, mode 0 acts as
    // ask does.
    call("askWithMode", "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;II)V",
         {1, "m", "M", "t", 8, 0});
    EXPECT_EQ(BaseInput::dialogNamed(u"m"), nullptr);
    EXPECT_EQ(host_->shownCount(), 2u);
    call("askWithMode", "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;II)V",
         {0, "m", "M", "t", 8, 0});
    EXPECT_NE(BaseInput::dialogNamed(u"m"), nullptr);
    EXPECT_EQ(host_->shownCount(), 3u);
}

TEST_F(InputApi, GetTextAndClearTextOnNamesWithAndWithoutDialogs) {
    // An unknown name answers the empty string, and answerOr answers its fallback, null included.
    EXPECT_EQ(answer("none"), "");
    EXPECT_EQ(call("answerOr", kAnswerOr, {"none", "fallback"}).text(), "fallback");
    EXPECT_EQ(call("answerOr", kAnswerOr, {"none", nullptr}).object(), nullptr);
    // A null name is treated as an unknown name; forget with either of them does nothing.
    EXPECT_EQ(call("answer", kAnswer, {nullptr}).text(), "");
    call("forget", "(Ljava/lang/String;)V", {"none"});
    call("forget", "(Ljava/lang/String;)V", {nullptr});

    ask("kept", "K", "value");
    host_->pressConfirm();
    EXPECT_EQ(call("answerOr", kAnswerOr, {"kept", "fallback"}).text(), "value");
    // forget drops the stored answer, so answerOr falls back to its second argument.
    call("forget", "(Ljava/lang/String;)V", {"kept"});
    EXPECT_EQ(call("answerOr", kAnswerOr, {"kept", "gone"}).text(), "gone");

    // A dialog removed from the table while shown stays up until its buttons take it away.
    ask("shown", "S", "v");
    // forgetAll empties the table while the dialog is still up; confirming it afterwards stores
    // nothing under "shown".
    call("forgetAll", "()V");
    EXPECT_EQ(BaseInput::dialogNamed(u"shown"), nullptr);
    ASSERT_TRUE(host_->hasShownDialog());
    EXPECT_TRUE(host_->typeText(u"w"));
    EXPECT_TRUE(host_->pressConfirm());
    EXPECT_FALSE(host_->hasShownDialog());
    EXPECT_EQ(answer("shown"), "");
}

TEST_F(InputApi, ReturnKeyAndTapsOnlyHideTheKeyboard) {
    ask("k", "K", "");
    // Return only dismisses the keyboard: the field stops being first responder and typing is
    // refused.
    EXPECT_TRUE(host_->pressReturn());
    EXPECT_FALSE(host_->topDialog()->entryField().isFirstResponder());
    EXPECT_FALSE(host_->typeText(u"a")) << "no keyboard, no typing";
    EXPECT_TRUE(host_->hasShownDialog()) << "return does not confirm";
    // A tap on the field makes it first responder again, so typing works.
    EXPECT_TRUE(host_->tapField());
    EXPECT_TRUE(host_->typeText(u"a"));
    EXPECT_TRUE(host_->tapOutsideField());
    EXPECT_FALSE(host_->topDialog()->entryField().isFirstResponder());
    EXPECT_EQ(fieldText(), u"a");
    // The typed "a" stays in the field but is never confirmed.
    EXPECT_EQ(answer("k"), "");
}

TEST_F(InputApi, SecretTextIsMaskedAndNeverLogged) {
    ask("pw", "Password", "", 16, 0, true);
    // The emoji is one character but two UTF-16 units, so the six bullets show that the mask
    // counts characters: s, 3, c, r, the emoji and t.
    EXPECT_TRUE(host_->typeText(u"s3cr\U0001F600t"));
    EXPECT_EQ(host_->topDialog()->entryField().displayText(), u"\u2022\u2022\u2022\u2022\u2022\u2022");
    // The label adds a bar as the caret while the keyboard is up.
    EXPECT_EQ(host_->topDialog()->entryField().textLabel().text(), "\u2022\u2022\u2022\u2022\u2022\u2022|")
        << "the screen shows the masks only";
    host_->pressConfirm();
    EXPECT_EQ(answer("pw"), "s3cr\U0001F600t");
    // No console line may contain any part of the typed secret.
    for (const std::string& line : console_.lines())
        EXPECT_EQ(line.find("s3cr"), std::string::npos) << line;
}

TEST_F(InputApi, DialogLayoutFollowsTheScreenInPoints) {
    // At scale 2 the 960 by 640 pixels set in SetUp give 480 by 320 points.
    view_.scale = 2;
    ask("lay", "L", "");
    auto dialog = BaseInput::dialogNamed(u"lay");
    // 960 x 640 pixels at scale 2: 480 x 320 points.
    const auto& field = dialog->entryField();
    // The field is 13 points in from each side: 480 - 26 = 454 wide, centred at x 240.
    EXPECT_EQ(field.bounds().width(), 480 - 26);
    EXPECT_EQ(field.bounds().height(), 35);
    EXPECT_EQ(field.center().x, 240);
    // Each button sits 36 points in from its side and 20 points above the bottom of 320.
    EXPECT_EQ(dialog->confirmButton().center(), (platform::ui::Point{36, 300}));
    EXPECT_EQ(dialog->cancelButton().center(), (platform::ui::Point{480 - 36, 300}));
    EXPECT_EQ(dialog->supportedInterfaceOrientations(), (std::vector<int>{1, 2}));

    // With orientation 1 the dialog is centred at (160,240), half of 320 by 480, the axes swapped.
    view_.orientation = 1;
    ask("rot", "R", "");
    auto rotated = BaseInput::dialogNamed(u"rot");
    EXPECT_EQ(rotated->dialogView()->center(), (platform::ui::Point{160, 240}));
    EXPECT_EQ(rotated->supportedInterfaceOrientations(), (std::vector<int>{3}));
}

// The typing filter, through the keyboard of the host, with the decided mends for pastes.
TEST_F(InputApi, TypingFilterTable) {
    // Type and Paste insert through the host, Delete removes one character back, and Replace edits
    // the field directly.
    enum Op { Type, Paste, Delete, Replace };
    struct Case {
        int limit;
        int max;
        const char16_t* before;
        Op op;
        const char16_t* input;
        bool allowed;
        const char16_t* after;
    };
    // Max caps the length: "1234" with max 4 refuses a fifth digit, while a replacement of all
    // four by "56" fits. Limit 0 and limit 5 accept "-", while 1, 3 and 7 refuse it.
    const Case cases[] = {
        {1, 4, u"", Type, u"1", true, u"1"},
        {1, 4, u"", Type, u"a", false, u""},  // a letter in a digits field
        {1, 4, u"123", Type, u"4", true, u"1234"},
        {1, 4, u"1234", Type, u"5", false, u"1234"},     // a fifth digit: insertion at 4
        {1, 4, u"1234", Delete, u"", true, u"123"},      // deleting is always allowed
        {1, 4, u"123456", Delete, u"", true, u"12345"},  // also above the limit
        {1, 8, u"", Type, u"\u0663", false, u""},        // a digit beyond ASCII
        {2, 8, u"", Type, u"\u00e9", true, u"\u00e9"},   // a letter beyond ASCII
        {2, 8, u"", Type, u"\u4e2d", true, u"\u4e2d"},
        {2, 8, u"", Type, u"5", false, u""},
        {3, 8, u"", Type, u"a5", true, u"a5"},
        {3, 8, u"", Type, u"-", false, u""},
        {7, 8, u"", Type, u"-", false, u""},  // low two bits 3
        {5, 8, u"", Type, u"-", true, u"-"},  // no restriction
        {0, 8, u"", Type, u"-", true, u"-"},
        {0, 0, u"", Type, u"x", false, u""},  // no room at all
        // Mends: a paste is checked character by character and by its resulting length.
        {1, 4, u"", Paste, u"1abc", false, u""},
        {1, 4, u"12", Paste, u"345", false, u"12"},
        {1, 4, u"12", Paste, u"34", true, u"1234"},
        {1, 4, u"1234", Replace, u"56", true, u"56"},  // replacing all four
        {1, 4, u"1234", Replace, u"a", false, u"1234"},
        {1, 4, u"1234", Replace, u"56789", false, u"1234"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row uses a new name, because asking again under a used name would keep the first
        // row's limit and max.
        const std::string name = std::to_string(n++);
        ask(name.c_str(), "F", "", c.max, c.limit);
        platform::ui::TextField& field = host_->topDialog()->entryField();
        // setText skips the filter, so the field can start above max, as "123456" does with max 4.
        field.setText(c.before);
        bool allowed = false;
        switch (c.op) {
            case Type:
                allowed = host_->typeText(c.input);
                break;
            case Paste:
                allowed = host_->paste(c.input);
                break;
            case Delete:
                allowed = host_->deleteBackward();
                break;
            case Replace:
                // The range starts at 0 and spans the whole text, so the input replaces
                // everything.
                allowed = field.replaceCharacters({0, field.text().size()}, c.input);
                break;
        }
        EXPECT_EQ(allowed, c.allowed) << name;
        EXPECT_EQ(field.text(), c.after) << name;
        // Cancel takes the row's dialog away, so the next row's dialog is the one on top.
        host_->pressCancel();
    }
}

// While a dialog is up over the game view's window, touches reach the dialog, not the game.
TEST_F(InputApi, TouchesGoToTheDialogNotTheGameWhileItIsUp) {
    // Counts the began and ended touches that reach the game, to show where the dialog stops them.
    struct GameView : platform::ui::View {
        int touches = 0;
        void touchesBegan(const platform::ui::Touch&) override { ++touches; }
        void touchesEnded(const platform::ui::Touch&) override { ++touches; }
    };
    auto& app = platform::ui::Application::shared();
    // 320 by 480 points at scale 2 match the 640 by 960 pixels given to SysDef below.
    app.setScreen({320, 480}, 2);
    auto window = std::make_shared<platform::ui::Window>();
    auto game = std::make_shared<GameView>();
    window->setRootView(game);
    window->makeKeyAndVisible();
    // The host lays its dialogs over the frame of the game's window.
    host_->showOnScreen(window->frame());
    view_.scale = 2;
    SysDef::setScreenW(640);
    SysDef::setScreenH(960);

    app.inject(platform::ui::TouchPhase::Began, {100, 100});
    app.inject(platform::ui::TouchPhase::Ended, {100, 100});
    // Before any dialog, both phases reach the game.
    EXPECT_EQ(game->touches, 2);

    ask("t", "T", "ab");
    auto* dialog = host_->topDialog();
    // The dialog gets its own window, stacked last, above the game's.
    ASSERT_NE(host_->windowOf(*dialog), nullptr);
    EXPECT_EQ(app.windows().size(), 2u);
    EXPECT_EQ(app.windows().back(), host_->windowOf(*dialog)) << "above the game's window";
    // What the screen's renderer draws: labels for the title, the field and the buttons.
    EXPECT_EQ(dialog->entryField().textLabel().text(), "ab|") << "with a caret while the keyboard is up";
    // The button's title is the host's fixed confirm label.
    EXPECT_EQ(dialog->confirmButton().titleLabel().text(), "确定");

    // (100,300) lies on the dialog but off its field, so the game gets nothing and the keyboard
    // goes away.
    app.inject(platform::ui::TouchPhase::Began, {100, 300});
    app.inject(platform::ui::TouchPhase::Ended, {100, 300});
    EXPECT_EQ(game->touches, 2) << "the dialog covers the game";
    EXPECT_FALSE(dialog->entryField().isFirstResponder()) << "a tap on the dialog hides the keyboard";
    EXPECT_EQ(dialog->entryField().textLabel().text(), "ab");
    // A tap on the field brings the keyboard back (the field lies at y 80 in points).
    app.inject(platform::ui::TouchPhase::Began, {100, 80});
    app.inject(platform::ui::TouchPhase::Ended, {100, 80});
    EXPECT_TRUE(dialog->entryField().isFirstResponder());

    // A tap on the confirm button confirms.
    app.inject(platform::ui::TouchPhase::Began, {36, 460});
    app.inject(platform::ui::TouchPhase::Ended, {36, 460});
    EXPECT_FALSE(host_->hasShownDialog());
    EXPECT_EQ(answer("t"), "ab");
    EXPECT_EQ(app.windows().size(), 1u) << "the dialog's window is gone";
    // With the dialog's window gone, both phases reach the game again, bringing the count to 4.
    app.inject(platform::ui::TouchPhase::Began, {100, 300});
    app.inject(platform::ui::TouchPhase::Ended, {100, 300});
    EXPECT_EQ(game->touches, 4);

    // The window is hidden and released before the test ends, so the shared application keeps no
    // window of this test.
    window->setHidden(true);
    window.reset();
}

}  // namespace
