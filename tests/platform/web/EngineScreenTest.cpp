// The engine's page as a view of the UI layer: touches on it become the page's clicks, the
// desktop keyboard's text reaches the page that was touched, and the compositor shows the
// page's frame where the view lies over the game, headless, drawn at the screen's own pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/SdlKeyboard.h"
#include "platform/ui/ShownScale.h"
#include "platform/ui/Window.h"

namespace webtest {
namespace {

using platform::ui::Application;
using platform::ui::Rect;
using platform::ui::TouchPhase;

// The page's view in a window over the screen, at (40, 40) and 320 x 240 points.
class OnScreen : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Application::shared().setScreen({320, 480}, 2);
        window = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
        game = std::make_shared<platform::ui::View>();
        window->setRootView(game);
        page().view()->setFrame(Rect(40, 40, 320, 240));
        window->addSubview(page().view());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        page().view()->removeFromSuperview();
        window->setRootView(nullptr);
        window->setHidden(true);
        window.reset();
        EngineTest::TearDown();
    }

    static void tap(double x, double y) {
        Application::shared().inject(TouchPhase::Began, {x, y});
        Application::shared().inject(TouchPhase::Ended, {x, y});
    }

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::View> game;
};

SDL_Event textEvent(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

SDL_Event keyEvent(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

TEST_F(OnScreen, AClickAndTypedTextReachTheForm) {
    loadPage("form.html", R"html(<html><body style="margin:0">
<input id=field style="position:absolute; left:0; top:0; width:200px; height:40px">
<button id=button style="position:absolute; left:0; top:100px; width:100px; height:40px"
        onclick="window.clicks = (window.clicks || 0) + 1">go</button>
</body></html>)html");
    ASSERT_EQ(delegate().finished.size(), 1u);

    tap(40 + 50, 40 + 120);  // the button, in screen points
    EXPECT_TRUE(pageAnswers("window.clicks", "1"));

    // Touching the field gives it the page's focus and the page the keyboard; the desktop
    // window's text and keys reach it.
    tap(40 + 50, 40 + 20);
    EXPECT_TRUE(pageAnswers("document.activeElement.id", "\"field\""));
    ASSERT_NE(platform::ui::KeyboardFocus::target(), nullptr);
    EXPECT_TRUE(platform::ui::SdlKeyboard::route(textEvent("h\xC3\xA9llo")));
    EXPECT_TRUE(platform::ui::SdlKeyboard::route(keyEvent(SDLK_BACKSPACE)));
    EXPECT_TRUE(platform::ui::SdlKeyboard::route(textEvent("!")));
    EXPECT_TRUE(pageAnswers("document.getElementById('field').value", "\"h\xC3\xA9ll!\""));

    // A hidden page takes no keys.
    page().view()->setHidden(true);
    EXPECT_EQ(platform::ui::KeyboardFocus::target(), nullptr);
    EXPECT_FALSE(platform::ui::SdlKeyboard::route(textEvent("x")));
    page().view()->setHidden(false);
}

// The composed screen's pixel at a point (in points), RGB.
std::vector<int> pixelAt(const std::vector<uint8_t>& rgba, double x, double y) {
    const size_t at = (static_cast<size_t>(y * 1.5) * 720 + static_cast<size_t>(x * 1.5)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

// And the game's screen of 720 x 480 pixels (1.5 per point), green.
class OnTheGameScreen : public OnScreen {
  protected:
    void SetUp() override {
        OnScreen::SetUp();
        context = platform::GLContext::create();
        if (!context) GTEST_SKIP() << "no GL context on this machine";
        screen = platform::ScreenFramebuffer::create(720, 480);
        ASSERT_NE(screen, nullptr);
        platform::applyScreenDrawingState(720, 480);
        glScissor(0, 0, 720, 480);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::unique_ptr<platform::GLContext> context;
    std::unique_ptr<platform::ScreenFramebuffer> screen;
};

TEST_F(OnTheGameScreen, ThePageShowsWhereItsViewLiesOverTheGame) {

    loadPage("colours.html", R"html(<html><body style="margin:0; background:rgb(255,0,0)">
<div style="position:absolute; left:0; top:0; width:100px; height:50px; background:rgb(0,0,255)"></div>
</body></html>)html");
    // The finished page's frame at the screen's scale: red with the blue box in its top left corner.
    auto* bitmap = dynamic_cast<platform::ui::BitmapView*>(page().view().get());
    ASSERT_NE(bitmap, nullptr);
    auto pageFrameIsIn = [&] {
        if (bitmap->pixelWidth() != 480 || bitmap->pixelHeight() != 360) return false;
        const uint8_t* middle = &bitmap->pixels()[(180 * 480 + 240) * 4];
        return middle[2] == 255 && middle[1] == 0 && middle[0] == 0;
    };
    ASSERT_TRUE(waitFor(pageFrameIsIn));

    platform::ui::ScreenCompositor compositor(game);
    ASSERT_TRUE(compositor.hasViewsOverGame());
    const std::vector<uint8_t> shown = compositor.compose(*screen, 1.5).readRGBA();
    EXPECT_EQ(pixelAt(shown, 10, 10), (std::vector<int>{0, 255, 0})) << "the game beside the page";
    EXPECT_EQ(pixelAt(shown, 40 + 200, 40 + 150), (std::vector<int>{255, 0, 0})) << "the page's background";
    EXPECT_EQ(pixelAt(shown, 40 + 20, 40 + 20), (std::vector<int>{0, 0, 255})) << "the page's box";
    EXPECT_EQ(pixelAt(shown, 400, 300), (std::vector<int>{0, 255, 0})) << "the game below the page";
    // A hidden page shows the game again.
    page().view()->setHidden(true);
    EXPECT_FALSE(compositor.hasViewsOverGame());
    page().view()->setHidden(false);
}

// Of the inked pixels (not white) in a box of the composed screen (in points), the share that is
// dark: text drawn at the screen's own pixels has crisp stems, text drawn at fewer pixels and
// stretched up has grey ones.
double darkShareOfInk(const std::vector<uint8_t>& rgba, double left, double top, double right, double bottom) {
    int inked = 0, dark = 0;
    for (int y = static_cast<int>(top * 1.5); y < static_cast<int>(bottom * 1.5); ++y) {
        for (int x = static_cast<int>(left * 1.5); x < static_cast<int>(right * 1.5); ++x) {
            const uint8_t value = rgba[(static_cast<size_t>(y) * 720 + static_cast<size_t>(x)) * 4 + 1];
            inked += value < 240;
            dark += value < 100;
        }
    }
    return inked == 0 ? 0 : static_cast<double>(dark) / inked;
}

TEST_F(OnTheGameScreen, FineTextIsDrawnAtTheScreensPixels) {
    loadPage("text.html", R"html(<html><body style="margin:0; background:#fff; color:#000;
font: 9px 'Liberation Sans'; line-height: 11px"><div style="padding:4px">
Illicit little lilies fill the hill; 1111 llll iiii IIII. Illicit little lilies fill the hill.<br>
Millimetre minimum, illumination, ill will, filling. Millimetre minimum, illumination.<br>
The quick brown fox jumps over the lazy dog 0123456789. The quick brown fox jumps over.
</div></body></html>)html");
    auto* bitmap = dynamic_cast<platform::ui::BitmapView*>(page().view().get());
    ASSERT_NE(bitmap, nullptr);
    // The page's frame at `scale` pixels per point, its text drawn.
    auto frameAtScale = [&](double scale) {
        return waitFor([&] {
            const int w = static_cast<int>(320 * scale), h = static_cast<int>(240 * scale);
            if (bitmap->pixelWidth() != w || bitmap->pixelHeight() != h) return false;
            for (int x = 0; x < w; ++x)
                if (bitmap->pixels()[(static_cast<size_t>(8 * scale) * w + x) * 4 + 1] < 100) return true;
            return false;
        });
    };
    ASSERT_TRUE(frameAtScale(1.5));
    EXPECT_EQ(evaluate("devicePixelRatio"), "1.5");
    EXPECT_TRUE(pageAnswers("innerWidth", "320")) << "laid out in points";
    platform::ui::ScreenCompositor compositor(game);
    const double sharp = darkShareOfInk(compositor.compose(*screen, 1.5).readRGBA(), 40, 40, 360, 80);

    // The same page drawn one pixel per point and stretched over the screen's pixels.
    platform::ui::setShownScale(1);
    ASSERT_TRUE(frameAtScale(1));
    const double stretched = darkShareOfInk(compositor.compose(*screen, 1.5).readRGBA(), 40, 40, 360, 80);
    platform::ui::setShownScale(kPixelsPerPoint);
    ASSERT_TRUE(frameAtScale(1.5));
    EXPECT_GT(sharp, 3 * stretched) << "sharp " << sharp << ", stretched " << stretched;
}

}  // namespace
}  // namespace webtest
