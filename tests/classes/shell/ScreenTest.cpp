// What the screen shows: the game's frame alone, or with the UI layer's views (the loading
// overlay, alerts, rounded and clipping views) drawn over it without touching the game's own
// frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ShellTestSupport.h"
#include "classes/engine/core/OrvelAPI.h"
#include "classes/engine/graphics/Graphics.h"
#include "classes/shell/BaseView.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BitmapView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenAlertHost.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/Window.h"

namespace shelltest {
namespace {

using platform::ui::Rect;

std::vector<int> pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

class ScreenTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!haveGL()) return;
        ASSERT_TRUE(makeWhiteGame(view, window));
    }
    void TearDown() override {
        OrvelAPI::hideProgress();
        if (window) {
            window->setRootView(nullptr);
            window->setHidden(true);
        }
        ShellTest::TearDown();
    }

    std::shared_ptr<BaseView> view;
    std::shared_ptr<platform::ui::Window> window;
};

TEST_F(ScreenTest, TheGameAloneIsShownAsItIs) {
    SHELL_REQUIRE_GL();
    platform::ui::ScreenCompositor compositor(view);
    EXPECT_FALSE(compositor.hasViewsOverGame());
    EXPECT_EQ(&compositor.compose(*view->screen(), 1.5), view->screen());
}

TEST_F(ScreenTest, TheLoadingOverlayDimsTheShownScreenButNotTheGamesFrame) {
    SHELL_REQUIRE_GL();
    platform::ui::ScreenCompositor compositor(view);
    OrvelAPI::showProgress("载入中", view);
    ASSERT_TRUE(compositor.hasViewsOverGame());
    const platform::ScreenFramebuffer& shown = compositor.compose(*view->screen(), 1.5);
    ASSERT_NE(&shown, view->screen());
    const std::vector<uint8_t> shownPixels = shown.readRGBA();
    const std::vector<int> dimmed = pixelAt(shownPixels, 720, 10, 10);
    EXPECT_NEAR(dimmed[0], 128, 3);  // white under half-transparent black
    EXPECT_EQ(dimmed[3], 255);
    // The game's own frame keeps what the game drew.
    EXPECT_EQ(pixelAt(view->screen()->readRGBA(), 720, 10, 10), (std::vector<int>{255, 255, 255, 255}));
    // The engine's drawing goes on into the game's screen afterwards.
    Graphics* g = view->getCurGraphics();
    g->bindSelfBuffer();
    g->setColor(0x000000FF);
    g->fillRect(0, 0, 4, 4);
    EXPECT_EQ(pixelAt(view->screen()->readRGBA(), 720, 1, 1), (std::vector<int>{0, 0, 255, 255}));

    OrvelAPI::hideProgress();
    EXPECT_FALSE(compositor.hasViewsOverGame());
    EXPECT_EQ(&compositor.compose(*view->screen(), 1.5), view->screen());
}

TEST_F(ScreenTest, WindowsBelowTheGamesWindowDoNotShow) {
    SHELL_REQUIRE_GL();
    auto below = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
    below->setBackgroundColor({1, 0, 0, 1});
    below->makeKeyAndVisible();
    window->makeKeyAndVisible();  // the game's window back on top
    platform::ui::ScreenCompositor compositor(view);
    const std::vector<uint8_t> pixels = compositor.compose(*view->screen(), 1.5).readRGBA();
    EXPECT_EQ(pixelAt(pixels, 720, 100, 100), (std::vector<int>{255, 255, 255, 255}));
    below->setHidden(true);
}

TEST_F(ScreenTest, AnAlertIsDrawnOverTheGame) {
    SHELL_REQUIRE_GL();
    auto host = std::make_shared<platform::ui::ScreenAlertHost>(Rect(0, 0, 480, 320));
    platform::ui::Application::shared().setAlertHost(host);
    platform::ui::ScreenCompositor compositor(view);
    OrvelAPI::showMessageView("提示");
    const std::vector<uint8_t> pixels = compositor.compose(*view->screen(), 1.5).readRGBA();
    // Outside the panel: dimmed; the panel's middle: light.
    EXPECT_LT(pixelAt(pixels, 720, 5, 5)[0], 200);
    EXPECT_GT(pixelAt(pixels, 720, 360, 240)[0], 200);
    host.reset();
    platform::ui::Application::shared().setAlertHost(nullptr);
}

TEST_F(ScreenTest, ClippingViewsKeepWhatTheyHoldInsideTheirRoundedBounds) {
    SHELL_REQUIRE_GL();
    auto over = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
    over->makeKeyAndVisible();
    auto colour = [](const Rect& frame, platform::ui::Color c) {
        auto v = std::make_shared<platform::ui::View>(frame);
        v->setBackgroundColor(c);
        return v;
    };
    // A rounded clipping box with a red view spilling out all round, and inside it a square
    // clipping strip along its top whose green view spills out too.
    auto box = colour(Rect(100, 100, 100, 60), {0, 0, 1, 1});
    box->setCornerRadius(10);
    box->setClipsToBounds(true);
    box->addSubview(colour(Rect(-20, -20, 200, 200), {1, 0, 0, 1}));
    auto strip = std::make_shared<platform::ui::View>(Rect(50, 0, 100, 30));
    strip->setClipsToBounds(true);
    strip->addSubview(colour(Rect(0, 0, 300, 300), {0, 1, 0, 1}));
    box->addSubview(strip);
    over->addSubview(box);
    // A rounded background that does not clip.
    auto plate = colour(Rect(300, 100, 60, 40), {0, 0, 0, 1});
    plate->setCornerRadius(10);
    over->addSubview(plate);

    platform::ui::ScreenCompositor compositor(view);
    const std::vector<uint8_t> pixels = compositor.compose(*view->screen(), 1.5).readRGBA();
    struct Case {
        double x, y;
        std::vector<int> colour;
        const char* what;
    };
    const std::vector<int> white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0}, black{0, 0, 0};
    for (const Case& c : {Case{95, 130, white, "left of the box"}, Case{130, 95, white, "above the box"},
                          Case{100.5, 100.5, white, "the box's rounded corner"},
                          Case{100.5, 159.5, white, "its lower left corner"}, Case{101, 130, red, "inside its edge"},
                          Case{103, 103, red, "inside the corner's arc"}, Case{150, 158, red, "its bottom"},
                          Case{175, 115, green, "the strip"}, Case{175, 135, red, "below the strip"},
                          Case{199.5, 100.5, white, "the strip under the box's corner"},
                          Case{205, 115, white, "the strip's view beyond the box"},
                          Case{300.5, 100.5, white, "the plate's corner"}, Case{330, 120, black, "the plate"},
                          Case{301, 120, black, "the plate's edge"}}) {
        const std::vector<int> seen = whiteGamePixel(pixels, c.x, c.y);
        EXPECT_EQ(seen, c.colour) << c.what;
    }
    // Nothing clips what is drawn after the box.
    EXPECT_EQ(whiteGamePixel(pixels, 330, 139), black);
    over->setHidden(true);
}

// A label laid out to its text's measured size (as bar titles and buttons are) shows all of it
// at the screen's scale, where the glyphs' rounded advances are not the points' ones times 1.5:
// as much ink as the same text in a label three times as wide.
TEST_F(ScreenTest, ALabelSizedToItsTextShowsAllOfItAtTheScreensScale) {
    SHELL_REQUIRE_GL();
    struct Case {
        const char* text;
        double fontSize;
        bool bold;
    };
    for (const Case& c : {Case{"stage", 17, false}, Case{"Account center", 17, false}, Case{"返回游戏", 12, true},
                          Case{"stage demo", 12, true}, Case{"Back", 15, false}}) {
        const platform::ui::Size size = platform::ui::wrapText(c.text, c.fontSize, {1e6, 1e6}, c.bold).size;
        auto over = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
        over->makeKeyAndVisible();
        auto label = [&](double y, double width) {
            auto made = std::make_shared<platform::ui::Label>(Rect(20, y, width, size.height));
            made->setText(c.text);
            made->setFontSize(c.fontSize);
            made->setBold(c.bold);
            over->addSubview(made);
        };
        label(20, size.width);
        label(120, size.width * 3);
        platform::ui::ScreenCompositor compositor(view);
        const std::vector<uint8_t> pixels = compositor.compose(*view->screen(), 1.5).readRGBA();
        // Dark pixels in a band of the screen (points), the whole screen's width.
        auto ink = [&](double top) {
            int dark = 0;
            for (int y = static_cast<int>(top * 1.5); y < static_cast<int>((top + size.height) * 1.5); ++y) {
                for (int x = 0; x < 720; ++x) dark += pixelAt(pixels, 720, x, y)[0] < 128 ? 1 : 0;
            }
            return dark;
        };
        const int fitted = ink(20), wide = ink(120);
        EXPECT_GT(wide, 0) << c.text;
        EXPECT_EQ(fitted, wide) << c.text;
        over->setHidden(true);
    }
}

// Views that meet at an edge in points, at half a pixel or through a turn as the SDK's pages
// are laid out (a bar, a page's picture the engine's size, a tab bar of two items), meet at
// one boundary between whole pixels at every scale: each pixel is one view's colour, never the
// game's and never a blend of the two.
TEST_F(ScreenTest, NeighbouringViewsMeetBetweenWholePixelsAtAnyScale) {
    SHELL_REQUIRE_GL();
    struct Colour {
        platform::ui::Color color;
        std::vector<int> rgb;
    };
    const Colour bar{{0.2, 0.2, 0.2, 1}, {51, 51, 51}}, page{{1, 0, 0, 1}, {255, 0, 0}};
    const Colour left{{0, 0, 1, 1}, {0, 0, 255}}, right{{1, 1, 0, 1}, {255, 255, 0}};
    for (const double turn : {0.0, M_PI / 2, M_PI, -M_PI / 2}) {
        for (const double scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(::testing::Message()
                         << "turned by " << turn << " at " << scale << " pixels a point");
            auto over = std::make_shared<platform::ui::Window>(Rect(0, 0, 480, 320));
            over->makeKeyAndVisible();
            // The stack in the turned view's own coordinates, with edges at 32, H - 49 (a half
            // pixel at 1.5) and W / 3 + 1 / 3 (another).
            const bool across = std::abs(std::sin(turn)) > 0.5;
            const double w = across ? 320 : 480, h = across ? 480 : 320;
            auto turned = std::make_shared<platform::ui::View>(Rect(0, 0, w, h));
            turned->setTransform(platform::ui::AffineTransform::rotation(turn));
            turned->setFrame(Rect(0, 0, 480, 320));
            auto coloured = [&](const Rect& frame, const Colour& c) {
                auto v = std::make_shared<platform::ui::View>(frame);
                v->setBackgroundColor(c.color);
                turned->addSubview(v);
            };
            coloured(Rect(0, 0, w, 32), bar);
            // The page's picture as the engine makes it: its size in pixels rounded down.
            auto picture = std::make_shared<platform::ui::BitmapView>(Rect(0, 32, w, h - 32 - 49));
            const int pw = static_cast<int>(w * scale), ph = static_cast<int>((h - 32 - 49) * scale);
            std::vector<uint8_t> red(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph) * 4);
            for (std::size_t i = 0; i < red.size(); i += 4) {
                red[i + 2] = 255;  // BGRA
                red[i + 3] = 255;
            }
            picture->setPixels(red.data(), pw, ph, static_cast<std::size_t>(pw) * 4);
            turned->addSubview(picture);
            const double split = w / 3 + 1.0 / 3;
            coloured(Rect(0, h - 49, split, 49), left);
            coloured(Rect(split, h - 49, w - split, 49), right);
            over->addSubview(turned);

            const int width = static_cast<int>(480 * scale), height = static_cast<int>(320 * scale);
            const auto game = platform::ScreenFramebuffer::create(width, height);
            ASSERT_TRUE(game);
            glClearColor(1, 1, 1, 1);
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(0, 0, 0, 1);
            platform::ui::ScreenCompositor compositor(view);
            const std::vector<uint8_t> pixels = compositor.compose(*game, scale).readRGBA();
            int strays = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    std::vector<int> seen = pixelAt(pixels, width, x, y);
                    seen.pop_back();
                    bool known = false;
                    for (const Colour* c : {&bar, &page, &left, &right}) {
                        known = known ||
                                (std::abs(seen[0] - c->rgb[0]) <= 2 && std::abs(seen[1] - c->rgb[1]) <= 2 &&
                                 std::abs(seen[2] - c->rgb[2]) <= 2);
                    }
                    if (!known && ++strays <= 3) {
                        ADD_FAILURE() << "the pixel at " << x << ", " << y << " is " << seen[0] << ","
                                      << seen[1] << "," << seen[2];
                    }
                }
            }
            EXPECT_EQ(strays, 0);
            over->setHidden(true);
        }
    }
}

}  // namespace
}  // namespace shelltest
