// Typing into the SDK's pages on the game's landscape screen (480 x 320 points, the SDK's
// orientation 4), keys handed over as the desktop window's keyboard hands them and taps as
// the window taps, through the application's event path: every key reaches the field it was
// typed into however fast it comes, the fields edit as on a desktop, and the page copies to
// and pastes from the desktop's clipboard.
#include <SDL.h>

#include <cstring>

#include "SdkGameFixture.h"

#include "classes/shell/WindowToApplication.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/SdlKeyboard.h"
#include "platform/web/WpeInput.h"
#include "platform/window/SdlWindow.h"
#include "sdk/web/KXNavigationBar.h"

namespace {

using namespace sdkgametest;
using platform::ui::Clipboard;
using platform::ui::Point;

// The demo's login page over the landscape game, its captcha field shown beside the account
// field (as when the server asks for a code), the fields empty.
class KeysOnTheLandscapeGame : public SdkGame {
  protected:
    KeysOnTheLandscapeGame() : SdkGame("demo") {}

    void SetUp() override {
        SdkGame::SetUp();
        if (!shelltest::haveGL()) return;
        ASSERT_NO_FATAL_FAILURE(launch());
        if (IsSkipped()) return;
        ASSERT_TRUE(framesUntil([&] { return shownPage() != nullptr && pageHas("#captcha"); }))
            << console.printed();
        ASSERT_TRUE(framesUntil([] { return KXWindow::sharedIns().isInSDK(); }));
        ASSERT_EQ(evaluate("document.getElementById('captcha').hidden = false"), "false");
        // Where the fields are is asked once: asking runs frames.
        for (const char* id : {"account", "password", "captcha"})
            ASSERT_NO_FATAL_FAILURE(fields[id] =
                                        middleOnScreen("document.getElementById('" + std::string(id) + "')"));
    }

    // The middle of an element of the page (a script's value) on the screen as shown.
    Point middleOnScreen(const std::string& element) {
        const std::optional<std::string> json = evaluate(
            "(function (e) { var r = e.getBoundingClientRect();"
            "  return [r.left + r.width / 2, r.top + r.height / 2]; })(" +
            element + ")");
        const nlohmann::json middle = nlohmann::json::parse(json.value_or("null"), nullptr, false);
        EXPECT_TRUE(middle.is_array()) << element << ": " << json.value_or("no answer");
        if (!middle.is_array()) return {};
        const Point point =
            shownPage()->view()->convertPointToScreen({middle[0].get<double>(), middle[1].get<double>()});
        EXPECT_TRUE(point.x > 0 && point.x < 480 && point.y > 0 && point.y < 320)
            << element << " at " << point;
        return point;
    }

    // A tap as the desktop window hands one over, with no frames between it and what follows.
    static void tap(Point shown) {
        platform::ui::Application& app = platform::ui::Application::shared();
        app.inject(platform::ui::TouchPhase::Began, shown);
        app.inject(platform::ui::TouchPhase::Ended, shown);
    }
    // Text as the window's keyboard types it, a character an event.
    static void type(const std::string& text) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t length = 1;
            while (at + length < text.size() &&
                   (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
                ++length;
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            std::memcpy(event.text.text, text.data() + at, length);
            ASSERT_TRUE(platform::ui::SdlKeyboard::route(event));
            at += length;
        }
    }
    static void press(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        ASSERT_TRUE(platform::ui::SdlKeyboard::route(event));
    }

    void setValues(const std::string& account, const std::string& captcha) {
        const std::string script =
            "document.getElementById('account').value = " + nlohmann::json(account).dump() +
            "; document.getElementById('captcha').value = " + nlohmann::json(captcha).dump() +
            "; document.activeElement.blur(); 'set'";
        ASSERT_EQ(evaluate(script), "\"set\"");
    }
    // The values of the page's fields.
    nlohmann::json values(const std::vector<std::string>& ids) {
        const std::optional<std::string> json = evaluate(
            "(function (ids) { return ids.map(function (id) {"
            "  return document.getElementById(id).value; }); })(" +
            nlohmann::json(ids).dump() + ")");
        return nlohmann::json::parse(json.value_or("null"), nullptr, false);
    }
    // Frames until the fields hold these values; false, once it is clear they will not, with
    // the values they hold.
    ::testing::AssertionResult valuesBecome(const std::vector<std::string>& ids,
                                            const nlohmann::json& expected) {
        nlohmann::json now;
        if (framesUntil([&] { return (now = values(ids)) == expected; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the fields hold " << now;
    }

    std::map<std::string, Point> fields;
};

TEST_F(KeysOnTheLandscapeGame, EveryKeyTypedBeforeATapReachesTheFieldItWasTypedInto) {
    SHELL_REQUIRE_GL();
    if (IsSkipped()) return;
    std::string burst;
    for (int i = 0; i < 400; ++i)
        burst += static_cast<char>('a' + i % 26);
    tap(fields["account"]);
    type(burst);
    tap(fields["password"]);
    type("xyz");
    tap(fields["captcha"]);
    type("7");
    // All the letters arrive somewhere, then each where it was typed.
    nlohmann::json now;
    ASSERT_TRUE(framesUntil([&] {
        now = values({"account", "password", "captcha"});
        std::size_t typed = 0;
        for (const auto& value : now)
            typed += value.is_string() ? value.get<std::string>().size() : 0;
        return typed == burst.size() + 4;
    })) << now;
    EXPECT_EQ(now, nlohmann::json::array({burst, "xyz", "7"}));
}

// After a long frame (the game's, or a pause of the whole program) the window reads at once
// everything the player did meanwhile: its taps and keys reach the page in the order they were
// made, each letter in the field the tap before it chose.
TEST_F(KeysOnTheLandscapeGame, TapsAndKeysReadTogetherAfterALongFrameKeepTheirOrder) {
    SHELL_REQUIRE_GL();
    if (IsSkipped()) return;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    const double pixelsPerPoint = BaseView::getCurContentScaleFactor();
    const platform::ScreenFramebuffer& screen = *shell->canvas().screen();
    auto window = platform::SdlWindow::open("stage", screen.width(), screen.height(), pixelsPerPoint);
    ASSERT_TRUE(window);
    WindowToApplication events(shell->delegate());
    auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); };
    auto click = [&](Point at) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = window->windowId();
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = static_cast<int>(at.x * pixelsPerPoint);
            event.button.y = static_cast<int>(at.y * pixelsPerPoint);
            push(event);
        }
    };
    auto typed = [&](const std::string& text) {
        for (char c : text) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.text[0] = c;
            push(event);
        }
    };
    auto key = [&](SDL_Keycode sym, Uint16 modifiers) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = modifiers;
        push(event);
    };
    click(fields["account"]);
    typed("abc");
    click(fields["password"]);
    typed("wxyz");
    key(SDLK_LEFT, KMOD_LSHIFT);
    key(SDLK_BACKSPACE, KMOD_NONE);
    click(fields["captcha"]);
    typed("7");
    click(fields["account"]);
    key(SDLK_a, KMOD_LCTRL);
    typed("D");
    ASSERT_TRUE(window->pumpEvents(events));
    EXPECT_TRUE(valuesBecome({"account", "password", "captcha"}, nlohmann::json::array({"D", "wxy", "7"})));
}

// A step of typing: a key with modifiers, text, or a tap on a field.
struct Step {
    SDL_Keycode key = SDLK_UNKNOWN;
    Uint16 modifiers = KMOD_NONE;
    std::string text;
    std::string field;
};
Step key(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    return {key, modifiers, "", ""};
}
Step text(const std::string& text) {
    return {SDLK_UNKNOWN, KMOD_NONE, text, ""};
}
Step tapOn(const std::string& field) {
    return {SDLK_UNKNOWN, KMOD_NONE, "", field};
}

TEST_F(KeysOnTheLandscapeGame, TheFieldsTakeADesktopsEditingKeys) {
    SHELL_REQUIRE_GL();
    if (IsSkipped()) return;
    const Step left = key(SDLK_LEFT), end = key(SDLK_END), home = key(SDLK_HOME);
    const Step selectAll = key(SDLK_a, KMOD_LCTRL), copy = key(SDLK_c, KMOD_LCTRL),
               cut = key(SDLK_x, KMOD_RCTRL), paste = key(SDLK_v, KMOD_LCTRL);
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // The account and captcha fields after, and the clipboard.
        const char* account;
        const char* captcha;
        const char* clipboard;
    } cases[] = {
        {"select all, then type over it", {selectAll, text("new")}, "new", "", "desktop"},
        {"shift and the arrows select by character",
         {end, key(SDLK_LEFT, KMOD_LSHIFT), key(SDLK_LEFT, KMOD_LSHIFT), key(SDLK_LEFT, KMOD_RSHIFT),
          key(SDLK_LEFT, KMOD_LSHIFT), key(SDLK_LEFT, KMOD_LSHIFT), text("there")},
         "hello there",
         "",
         "desktop"},
        {"shift and home select to the start, then delete",
         {end, left, left, left, left, left, left, key(SDLK_HOME, KMOD_LSHIFT), key(SDLK_DELETE)},
         " world",
         "",
         "desktop"},
        {"shift and end select to the end",
         {home, key(SDLK_RIGHT), key(SDLK_END, KMOD_LSHIFT), key(SDLK_BACKSPACE)},
         "h",
         "",
         "desktop"},
        {"control and backspace delete a word",
         {end, key(SDLK_BACKSPACE, KMOD_LCTRL)},
         "hello ",
         "",
         "desktop"},
        {"control and the arrows move by word",
         {end, key(SDLK_LEFT, KMOD_LCTRL), text("big ")},
         "hello big world",
         "",
         "desktop"},
        {"control, shift and the arrows select by word",
         {end, key(SDLK_LEFT, KMOD_LCTRL | KMOD_LSHIFT), text("there")},
         "hello there",
         "",
         "desktop"},
        {"copy, then paste into the other field",
         {selectAll, copy, tapOn("captcha"), paste},
         "hello world",
         "hello world",
         "hello world"},
        {"cut, then paste into the other field",
         {selectAll, cut, tapOn("captcha"), paste, paste},
         "",
         "hello worldhello world",
         "hello world"},
        {"keys typed after a paste come after it",
         {end, paste, text("!"), paste, text("?")},
         "hello worlddesktop!desktop?",
         "",
         "desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(setValues("hello world", ""));
        Clipboard::setText("desktop");
        tap(fields["account"]);
        for (const Step& step : c.steps) {
            if (!step.field.empty()) tap(fields[step.field]);
            if (!step.text.empty()) {
                ASSERT_NO_FATAL_FAILURE(type(step.text));
            }
            if (step.key != SDLK_UNKNOWN) {
                ASSERT_NO_FATAL_FAILURE(press(step.key, step.modifiers));
            }
        }
        EXPECT_TRUE(valuesBecome({"account", "captcha"}, nlohmann::json::array({c.account, c.captcha})));
        EXPECT_EQ(Clipboard::text(), c.clipboard);
    }
}

TEST_F(KeysOnTheLandscapeGame, ThePageCopiesToAndPastesFromTheDesktopsClipboard) {
    SHELL_REQUIRE_GL();
    if (IsSkipped()) return;
    // What the desktop holds is pasted.
    Clipboard::setText("从桌面来的 text");
    tap(fields["captcha"]);
    press(SDLK_v, KMOD_LCTRL);
    EXPECT_TRUE(valuesBecome({"captcha"}, {"从桌面来的 text"}));

    // What the page copies is the desktop's.
    ASSERT_NO_FATAL_FAILURE(setValues("帐号 one", ""));
    tap(fields["account"]);
    press(SDLK_a, KMOD_LCTRL);
    press(SDLK_c, KMOD_LCTRL);
    EXPECT_TRUE(framesUntil([] { return Clipboard::text() == "帐号 one"; })) << Clipboard::text();

    // Copied on the desktop since, a newer text is pasted rather than the page's own copy.
    Clipboard::setText("newer");
    tap(fields["captcha"]);
    press(SDLK_v, KMOD_LCTRL);
    EXPECT_TRUE(valuesBecome({"captcha"}, {"newer"}));

    // A copy of nothing (no selection) leaves the desktop's clipboard as it was; a key typed
    // after the copy arrives only once the copy was taken.
    tap(fields["account"]);
    press(SDLK_END);
    press(SDLK_c, KMOD_LCTRL);
    type("!");
    EXPECT_TRUE(valuesBecome({"account"}, {"帐号 one!"}));
    EXPECT_EQ(Clipboard::text(), "newer");

    // Keys typed a moment (a frame) after a paste, as a player types, come after the pasted text.
    Clipboard::setText("粘贴");
    ASSERT_NO_FATAL_FAILURE(setValues("", ""));
    tap(fields["account"]);
    std::string pasted;
    for (const char* key : {"1", "2", "3", "4", "5"}) {
        press(SDLK_v, KMOD_LCTRL);
        shell->run(1);
        type(key);
        pasted += std::string("粘贴") + key;
    }
    EXPECT_TRUE(valuesBecome({"account"}, {pasted}));
}

TEST_F(KeysOnTheLandscapeGame, KeysForAFrameThatCannotSayWhatItTookAreNotHeldLong) {
    SHELL_REQUIRE_GL();
    if (IsSkipped()) return;
    // A frame whose scripts are off (no script of ours runs there either), its field focused
    // once the page has the keyboard.
    tap(fields["account"]);
    ASSERT_EQ(
        evaluate("var frame = document.createElement('iframe');"
                 "frame.sandbox = 'allow-same-origin';"
                 "frame.srcdoc = '<input id=inner>';"
                 "frame.onload = function () { frame.contentDocument.getElementById('inner').focus(); };"
                 "document.body.appendChild(frame); 'added'"),
        "\"added\"");
    ASSERT_TRUE(framesUntil([&] {
        return evaluate(
                   "document.activeElement.tagName + ' ' + document.querySelector('iframe')"
                   ".contentDocument.activeElement.id") == "\"IFRAME inner\"";
    }));
    type("abc");
    tap(fields["account"]);
    type("def");
    EXPECT_TRUE(valuesBecome({"account"}, {"def"}));
    EXPECT_EQ(evaluate("document.querySelector('iframe').contentDocument.getElementById('inner').value"),
              "\"abc\"");
    // None of it waited for the page to say what it took.
    EXPECT_FALSE(console.contains(platform::web::WpeInput::kStallLine)) << console.printed();
}

TEST_F(KeysOnTheLandscapeGame, KeysAfterATapThePageNeverSeesAreNotHeld) {
    SHELL_REQUIRE_GL();
    if (IsSkipped()) return;
    // Places whose taps reach no listener as a mouse press: a disabled button (as a form's
    // submit before its fields are filled), an element that cancels its pointer events (as
    // touch-style page code does), and one that listens to nothing; and a log of the keys the
    // page gets, wherever its focus goes.
    ASSERT_EQ(evaluate("window.keysSeen = '';"
                       "window.addEventListener('keydown', function (e) { keysSeen += e.key; }, true);"
                       "function place(element, id, left) {"
                       "  element.id = id;"
                       "  element.style.cssText = 'position:fixed;top:4px;width:40px;height:24px;z-index:9;left:' + left + 'px';"
                       "  document.body.appendChild(element);"
                       "}"
                       "var off = document.createElement('button');"
                       "off.disabled = true;"
                       "place(off, 'off', 4);"
                       "var cancelling = document.createElement('div');"
                       "cancelling.addEventListener('pointerdown', function (e) { e.preventDefault(); });"
                       "place(cancelling, 'cancelling', 60);"
                       "place(document.createElement('div'), 'plain', 116); 'placed'"),
              "\"placed\"");
    std::map<std::string, Point> places;
    for (const char* id : {"off", "cancelling", "plain"})
        ASSERT_NO_FATAL_FAILURE(places[id] =
                                    middleOnScreen("document.getElementById('" + std::string(id) + "')"));
    console.clear();
    tap(fields["account"]);
    type("ab");
    tap(places["off"]);
    type("cd");
    tap(places["cancelling"]);
    type("ef");
    tap(places["plain"]);
    type("gh");
    std::optional<std::string> seen;
    EXPECT_TRUE(framesUntil([&] { return (seen = evaluate("keysSeen")) == "\"abcdefgh\""; }))
        << seen.value_or("no answer");
    // No key after a tap waited for the page to say it took the tap.
    EXPECT_FALSE(console.contains(platform::web::WpeInput::kStallLine)) << console.printed();
}

// A page whose process hangs for good (a script that loops without end) holds the input it
// was given, which it could not take anyway, and nothing else: the game's frames go on, and the
// bar's back-to-game button closes the page.
TEST_F(KeysOnTheLandscapeGame, APageThatHangsForGoodHoldsOnlyItsOwnInput) {
    SHELL_REQUIRE_GL();
    if (IsSkipped()) return;
    tap(fields["account"]);
    type("ab");
    ASSERT_TRUE(valuesBecome({"account"}, {"ab"}));
    const auto controller = KXWebViewController::current();
    ASSERT_TRUE(controller && controller->navigationBar());
    const std::shared_ptr<KXNavigationBar> bar = controller->navigationBar();
    ASSERT_TRUE(bar->topItem() && bar->topItem()->rightBarButtonItem);
    const platform::ui::View& button = *bar->topItem()->rightBarButtonItem;
    const Point backToGame = button.convertPointToScreen(button.bounds().mid());
    ASSERT_EQ(evaluate("setTimeout(function () { for (;;) {} }, 0); 'hangs'"), "\"hangs\"");

    tap(fields["password"]);
    type("cd");
    tap(fields["account"]);
    type("ef");
    const auto framesBefore = shell->canvas().framesStarted();
    shell->run(10);
    EXPECT_EQ(shell->canvas().framesStarted(), framesBefore + 10);
    tap(backToGame);
    EXPECT_TRUE(framesUntil([] { return KXWindow::sharedIns().sdkStatus() == KXWindow::kStatusDismissed; }));
}

}  // namespace
