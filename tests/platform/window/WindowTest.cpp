// The window layer: PNG screenshots, and the SDL window's mapping of mouse, finger, keyboard
// and window events to touches, keys and lifecycle calls (on a private Xvfb display).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/PictureDecoder.h"
#include "platform/window/PngWriter.h"
#include "platform/window/SdlWindow.h"
#include "tests/fixtures/XvfbDisplay.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::TouchPhase;

// Writes a 2 x 2 RGBA picture twice, once handed over top row first and once with the same rows
// bottom row first, decodes each file and expects the same top-first pixels both times; then a
// missing directory and a zero width must both fail.
TEST(PngWriter, WritesOpaqueRowsInEitherOrder) {
    // The process id in the name keeps test runs going at the same time from writing the same
    // file.
    const fs::path dir = fs::temp_directory_path() / ("stage-png-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // 2 x 2: red, green / blue, white (top row first).
    const std::vector<uint8_t> top = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    // The bottom-first copy starts with the second row, bytes 8 to 15 (two pixels of 4 bytes
    // each).
    std::vector<uint8_t> bottom(top.begin() + 8, top.end());
    // It then takes the first row, so the writer has to flip it back for the decoded picture to
    // equal top.
    bottom.insert(bottom.end(), top.begin(), top.begin() + 8);
    // Each pair gives a row order and the bytes laid out in that order; both cases are checked
    // against the same expected picture.
    for (auto [rows, pixels] : {std::pair{platform::PixelRows::topFirst, top},
                                std::pair{platform::PixelRows::bottomFirst, bottom}}) {
        std::string problem;
        const fs::path file = dir / "shot.png";
        // When the writer answers false, problem holds its reason, and the assertion prints it.
        ASSERT_TRUE(platform::writePng(file, 2, 2, pixels.data(), rows, problem)) << problem;
        auto picture = platform::decodePictureFile(file.string());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 2);
        EXPECT_EQ(picture->height, 2);
        // The expected pixels are the top-first bytes with the last pixel's alpha of 128 (byte 15)
        // changed.
        std::vector<uint8_t> opaque = top;
        opaque[15] = 255;  // the screen is opaque: the framebuffer's alpha is not kept
        EXPECT_EQ(picture->rgba, opaque);
    }
    std::string problem;
    // The parent directory does not exist, so the write must fail and leave a reason in problem.
    EXPECT_FALSE(platform::writePng(dir / "missing" / "shot.png", 2, 2, top.data(),
                                    platform::PixelRows::topFirst, problem));
    EXPECT_FALSE(problem.empty());
    // A width of 0 is refused as well; problem is not looked at for this case.
    EXPECT_FALSE(
        platform::writePng(dir / "empty.png", 0, 2, top.data(), platform::PixelRows::topFirst, problem));
    fs::remove_all(dir);
}

// Records each call the window makes: lifecycle call names in calls, each touch's phase, point and
// id in touches, and touches and keys together in order.
struct Recorder : platform::WindowEvents {
    std::vector<std::string> calls;
    struct Touch {
        TouchPhase phase;
        double x, y;
        int id;
    };
    std::vector<Touch> touches;
    // Touches and keys in the order they came: "began", "ended", a key's name, "text:<text>".
    std::vector<std::string> order;

    void touch(TouchPhase phase, platform::ui::Point p, int id) override {
        touches.push_back({phase, p.x, p.y, id});
        // Any phase but Began or Ended is written "other", since the order test only looks at
        // taps.
        order.push_back(phase == TouchPhase::Began   ? "began"
                        : phase == TouchPhase::Ended ? "ended"
                                                     : "other");
    }
    void keyboard(const SDL_Event& event) override {
        // A text event is recorded as its typed text after "text:"; any other keyboard event is
        // taken as a key event and recorded under SDL's name for its key code.
        order.push_back(event.type == SDL_TEXTINPUT ? std::string("text:") + event.text.text
                                                    : SDL_GetKeyName(event.key.keysym.sym));
    }
    void willResignActive() override { calls.push_back("resign"); }
    void didEnterBackground() override { calls.push_back("background"); }
    void willEnterForeground() override { calls.push_back("foreground"); }
    void didBecomeActive() override { calls.push_back("active"); }
};

// One Xvfb display serves the whole suite and is named in DISPLAY; each test gets its own 720 x
// 480 window at scale 1.5 and its own Recorder.
class SdlWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        display = new fixtures::XvfbDisplay();
        // DISPLAY is set only when the display runs; if it does not, SetUp skips each test and
        // gives the display's problem.
        if (display->running()) setenv("DISPLAY", display->name().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        if (!display->running()) GTEST_SKIP() << "no X display for the window: " << display->problem();
        // At scale 1.5 a pixel coordinate is divided by 1.5 to give points: the button down at
        // (150, 75) below becomes a touch at (100, 50).
        window = platform::SdlWindow::open("test", 720, 480, 1.5);
        ASSERT_TRUE(window);
    }

    static SDL_Event windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    // Motion events fill the motion fields, button events the button fields with the left button;
    // which is 0 for a real mouse, while SDL_TOUCH_MOUSEID marks a mouse event SDL made from a
    // finger.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = which;
        }
        return e;
    }

    static fixtures::XvfbDisplay* display;
    std::unique_ptr<platform::SdlWindow> window;
    Recorder events;
};

fixtures::XvfbDisplay* SdlWindowTest::display = nullptr;

// Three touches are expected: the plain move, the move copied from a finger and the second button
// up must all be ignored. 300 / 1.5 = 200 and 153 / 1.5 = 102; a mouse touch has id 0.
TEST_F(SdlWindowTest, MouseBecomesOneTouchInPoints) {
    window->handle(mouse(SDL_MOUSEMOTION, 5, 5), events);  // no button down: no touch
    window->handle(mouse(SDL_MOUSEBUTTONDOWN, 150, 75), events);
    window->handle(mouse(SDL_MOUSEMOTION, 300, 150), events);
    window->handle(mouse(SDL_MOUSEMOTION, 9, 9, SDL_TOUCH_MOUSEID), events);  // a copy of a finger
    window->handle(mouse(SDL_MOUSEBUTTONUP, 303, 153), events);
    window->handle(mouse(SDL_MOUSEBUTTONUP, 303, 153), events);  // no touch down any more
    ASSERT_EQ(events.touches.size(), 3u);
    EXPECT_EQ(events.touches[0].phase, TouchPhase::Began);
    EXPECT_DOUBLE_EQ(events.touches[0].x, 100);
    EXPECT_DOUBLE_EQ(events.touches[0].y, 50);
    EXPECT_EQ(events.touches[1].phase, TouchPhase::Moved);
    EXPECT_DOUBLE_EQ(events.touches[1].x, 200);
    EXPECT_EQ(events.touches[2].phase, TouchPhase::Ended);
    EXPECT_DOUBLE_EQ(events.touches[2].y, 102);
    EXPECT_EQ(events.touches[2].id, 0);
}

// Whatever one pass over the window's events reads (as after a long frame, when a tap and the
// keys around it are all waiting) goes on in the order the window system gave it.
TEST_F(SdlWindowTest, TouchesAndKeysReadTogetherGoOnInTheOrderTheyCame) {
    // SDL_PushEvent answers 1 when the event was put on the queue.
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    auto text = [](const char* typed) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // snprintf cuts the text to the field's size and always ends it with a NUL.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
        return e;
    };
    auto key = [](SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    };
    push(text("a"));
    push(mouse(SDL_MOUSEBUTTONDOWN, 30, 30));
    push(mouse(SDL_MOUSEBUTTONUP, 30, 30));
    push(text("B"));
    // A key press with Ctrl held, between two texts, is recorded under its key name "Backspace".
    push(key(SDLK_BACKSPACE, KMOD_LCTRL));
    push(mouse(SDL_MOUSEBUTTONDOWN, 60, 30));
    push(mouse(SDL_MOUSEBUTTONUP, 60, 30));
    push(text("c"));
    // One pass reads every queued event; it answers true here because no quit event is among them,
    // unlike the last test.
    ASSERT_TRUE(window->pumpEvents(events));
    EXPECT_EQ(events.order, (std::vector<std::string>{"text:a", "began", "ended", "text:B", "Backspace",
                                                      "began", "ended", "text:c"}));
}

// A finger's position is a fraction of the window: 0.5 x 720 = 360 pixels, / 1.5 = 240 points;
// 0.25 x 480 = 120, / 1.5 = 80.
TEST_F(SdlWindowTest, FingersAreTouchesOfTheirOwn) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    e.tfinger.fingerId = 7;
    window->handle(e, events);
    // The same event is reused with only its type changed, so the finger up has the same finger id
    // and position.
    e.type = SDL_FINGERUP;
    window->handle(e, events);
    ASSERT_EQ(events.touches.size(), 2u);
    EXPECT_DOUBLE_EQ(events.touches[0].x, 240);  // half of 720 pixels, in points
    EXPECT_DOUBLE_EQ(events.touches[0].y, 80);
    // The finger's touch id is expected not to be 0, the id the mouse touch gets.
    EXPECT_NE(events.touches[0].id, 0);
    EXPECT_EQ(events.touches[1].phase, TouchPhase::Ended);
}

TEST_F(SdlWindowTest, WindowEventsFollowTheLifecycle) {
    struct Case {
        std::string name;
        std::vector<Uint8> events;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"focus lost and back",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
         {"resign", "active"}},
        {"minimised and restored",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
         {"resign", "background", "foreground", "active"}},
        {"minimised without a focus loss", {SDL_WINDOWEVENT_MINIMIZED}, {"resign", "background"}},
        {"restored while active does nothing", {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}, {}},
        {"focus back after minimising",
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED},
         {"resign", "background", "foreground", "active"}},
    };
    // Each case opens its own 100 x 100 window at scale 1, so a minimised or unfocused state left
    // by one case does not carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = platform::SdlWindow::open("test", 100, 100, 1);
        ASSERT_TRUE(fresh);
        Recorder recorder;
        for (Uint8 what : c.events)
            fresh->handle(windowEvent(what), recorder);
        EXPECT_EQ(recorder.calls, c.calls);
    }
}

// A focus loss while the button is held must end the touch as Cancelled; a quit event then makes
// pumpEvents answer false and marks the window closed.
TEST_F(SdlWindowTest, LosingTheFocusEndsAHeldTouchAndClosingEndsTheRun) {
    window->handle(mouse(SDL_MOUSEBUTTONDOWN, 10, 10), events);
    window->handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), events);
    ASSERT_EQ(events.touches.size(), 2u);
    EXPECT_EQ(events.touches[1].phase, TouchPhase::Cancelled);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The result of the push is not checked here; the pump's answer shows whether the quit
    // arrived.
    SDL_PushEvent(&quit);
    EXPECT_FALSE(window->pumpEvents(events));
    EXPECT_TRUE(window->isClosed());
}

}  // namespace
