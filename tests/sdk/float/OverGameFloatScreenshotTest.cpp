// The tip banner and the floating button with its menu drawn over the game by the screen
// compositor, headless, on a device screen as wide as the game: the welcome banner across the
// top, the button docked on the right with its menu open, then on the left, and a banner's
// marked word in its colour, on every line a wrapped text puts it on. Each composed screen is
// written out as a screenshot.
#include <gtest/gtest.h>


#include "ShellTestSupport.h"
#include "classes/shell/BaseView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/ScreenFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoading.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/window/PngWriter.h"
#include "sdk/core/KXLoginUtil.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/float/KXFloatViewController.h"
#include "sdk/float/KXFloatWindow.h"
#include "sdk/tips/KXTipsShowController.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/web/KXUiPaths.h"
#include "tests/platform/foundation/TempDir.h"
#include "tests/sdk/float/FloatTestProject.h"
#include "tests/sdk/tips/TipsTestImages.h"

namespace {

using platform::ui::Application;
using platform::ui::Point;
using platform::ui::TouchPhase;

// Fixture for the compositor screenshots. SetUp returns early without GL, so each test begins with
// SHELL_REQUIRE_GL, and `window` can still be null when TearDown runs.
class OverGameFloatScreenshotTest : public shelltest::ShellTest {
  protected:
    // The SDK singletons are reset before orientation, home, bundle and UI sources are set, so
    // each test starts from the same SDK state. The images are written afterwards, into the fresh
    // bundle directory.
    void SetUp() override {
        ShellTest::SetUp();
        if (!shelltest::haveGL()) return;
        ASSERT_TRUE(shelltest::makeWhiteGame(view, window));
        // A device screen shaped like the game's, upright: the SDK lays out in portrait on it.
        Application::shared().setScreen({480, 320}, 2);
        VIDuvuVez::resetForTesting();
        KXSharedInstance::resetForTesting();
        KXTipsWindow::installMaker();
        VIDuvuVez::defaultSDK().setOrientation(2);
        platform::UserDefaults::setStandardHome(home.path());
        sdk::setBundleDirectory(bundle.path());
        // With nothing installed and "proj" as the default project name, the float project written
        // below resolves under bundle/kxgame/ui/proj.
        KXUiPaths::setSources({.isInstalled = [] { return false; }, .defaultProjectName = [] { return std::string("proj"); }});
        // Cleared so images cached by an earlier test under the same paths are not reused.
        platform::ui::clearUiImageCache();
        const auto project = bundle / "kxgame/ui/proj";
        tipstest::writeTestPng(bundle / KXTipsView::kBackgroundImage, 20, 20, 0x336699FF);
        tipstest::writeTestPng(bundle / KXTipsView::kCloseImage, 16, 16, 0xFFFFFFFF);
        tipstest::writeTestPng(bundle / KXTipsView::kButtonImage, 10, 10, 0xE05030FF);
        floattest::writeFloatProject(project);
    }
    // The float window is released before the tips controller is reset. One main-loop pass then
    // lets work already queued there run while the bundle and sources are still set.
    void TearDown() override {
        floatWindow.reset();
        KXTipsShowController::resetForTesting();
        platform::RunLoop::main().runOnce();
        KXUiPaths::setSources({});
        sdk::setBundleDirectory({});
        platform::ui::clearUiImageCache();
        VIDuvuVez::resetForTesting();
        KXSharedInstance::resetForTesting();
        // Null when SetUp stopped early for lack of GL.
        if (window) {
            window->setRootView(nullptr);
            window->setHidden(true);
        }
        ShellTest::TearDown();
    }
    // Began and Ended at one point with no Moved between them, so the touch reads as a tap rather
    // than a drag.
    static void tap(Point at) {
        Application::shared().inject(TouchPhase::Began, at);
        Application::shared().inject(TouchPhase::Ended, at);
    }
    // The buffer must come from a scale-1.5 compose of the 480 x 320 screen, so it is 720 x 480
    // RGBA with the top row first. A file over 1000 bytes shows the PNG holds more than a header.
    static void write(const std::vector<uint8_t>& rgba, const char* name) {
        std::string problem;
        const auto file = std::filesystem::path(testing::TempDir()) / name;
        EXPECT_TRUE(platform::writePng(file, 720, 480, rgba.data(), platform::PixelRows::topFirst, problem)) << problem;
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    }

    std::shared_ptr<BaseView> view;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<KXFloatWindow> floatWindow;
    testing_support::TempDir home, bundle;
};

TEST_F(OverGameFloatScreenshotTest, TheWelcomeBannerAndTheMenuOpenOnEachSide) {
    SHELL_REQUIRE_GL();
    platform::ui::ScreenCompositor compositor(view);
    VIDuvuVez::defaultSDK().setAllowChangeAccount(true);
    KXLoginUtil::setLastLoginAccount("玩家小明", 2);
    KXTipsShowController::shareTSController()->startshowTipsWithType(102);
    floatWindow = std::make_shared<KXFloatWindow>();
    floatWindow->initView();
    floatWindow->setHidden(false);
    // Docked at the right edge and centred vertically: x = 480 - 50 = 430, y = (320 - 50) / 2 =
    // 135.
    ASSERT_EQ(floatWindow->frame(), platform::ui::Rect(430, 135, 50, 50));
    // Lets timed main-loop work from the banner and the button run before the first frame is
    // composed.
    platform::RunLoop::main().runFor(platform::fromSeconds(0.35));

    const std::vector<uint8_t> collapsed = compositor.compose(*view->screen(), 1.5).readRGBA();
    EXPECT_LT(shelltest::whiteGamePixel(collapsed, 5, 3)[0], 120) << "the banner's blue band";
    EXPECT_GT(shelltest::whiteGamePixel(collapsed, 5, 3)[2], 140);
    EXPECT_EQ(shelltest::whiteGamePixel(collapsed, 5, 60), (std::vector<int>{255, 255, 255})) << "the game below it";
    EXPECT_GT(shelltest::whiteGamePixel(collapsed, 400, 25)[0], 200) << "the cancel button";
    // (455, 160) is the button's centre, 430 + 25 by 135 + 25, drawn in float.png's orange.
    EXPECT_GT(shelltest::whiteGamePixel(collapsed, 455, 160)[0], 220) << "the orange button";
    EXPECT_LT(shelltest::whiteGamePixel(collapsed, 455, 160)[2], 80);
    write(collapsed, "sdk-tips-banner-and-float.png");

    // A tap at the button's centre opens the menu. The same point then shows the green expanded
    // icon.
    tap({455, 160});
    platform::RunLoop::main().runFor(platform::fromSeconds(0.25));
    const std::vector<uint8_t> right = compositor.compose(*view->screen(), 1.5).readRGBA();
    const double mw = floatWindow->rootFloatViewController()->menuViewWidth();
    // 174 points for the three items the project declares.
    EXPECT_EQ(mw, 3 * 50 + 24);
    EXPECT_LT(shelltest::whiteGamePixel(right, 455, 160)[0], 80) << "the expanded icon, where the button was";
    EXPECT_GT(shelltest::whiteGamePixel(right, 455, 160)[1], 140);
    // With the button on the right, the menu extends leftwards from x = 430, so its left edge is
    // at 430 - mw. Three points inside that edge is the dark menu background.
    EXPECT_LT(shelltest::whiteGamePixel(right, 430 - mw + 3, 137)[0], 60) << "the menu's background";
    // Seven points in from the menu's left edge, plus half the item's 50, lands on the first
    // item's yellow icon.
    EXPECT_GT(shelltest::whiteGamePixel(right, 430 - mw + 7 + 25, 150)[0], 200) << "the first item's icon";
    write(right, "sdk-float-menu-right.png");

    // Dragged over to the left edge: the menu closes, the button docks, then opens again.
    Application& app = Application::shared();
    // A drag from the button's centre, released at (60, 200). The button docks to the left edge,
    // with its centre at half its width (x = 25), and keeps the release's y.
    app.inject(TouchPhase::Began, {455, 160});
    app.inject(TouchPhase::Moved, {300, 200});
    app.inject(TouchPhase::Moved, {60, 200});
    app.inject(TouchPhase::Ended, {60, 200});
    platform::RunLoop::main().runFor(platform::fromSeconds(0.25));
    EXPECT_EQ(floatWindow->center(), (Point{25, 200}));
    tap({25, 200});
    platform::RunLoop::main().runFor(platform::fromSeconds(0.25));
    const std::vector<uint8_t> left = compositor.compose(*view->screen(), 1.5).readRGBA();
    EXPECT_LT(shelltest::whiteGamePixel(left, 25, 200)[0], 80) << "the expanded icon at the left edge";
    // On the left the menu opens rightwards, from x = 50 to 50 + mw. Three points inside its right
    // edge is dark, and five points past it is the white game.
    EXPECT_LT(shelltest::whiteGamePixel(left, 50 + mw - 3, 202)[0], 60) << "the menu's background to its right";
    EXPECT_EQ(shelltest::whiteGamePixel(left, 50 + mw + 5, 202), (std::vector<int>{255, 255, 255}));
    write(left, "sdk-float-menu-left.png");

    // A pressed item shows its pressed picture behind its icon.
    const auto& item = *floatWindow->rootFloatViewController()->menu()->items()[0];
    // (3, 3) in the item falls outside its 40 x 30 icon, so the pixel there shows what lies behind
    // the icon.
    const Point corner = item.convertPointToScreen({3, 3});
    EXPECT_LT(shelltest::whiteGamePixel(left, corner.x, corner.y)[2], 60) << "the menu's background";
    // Only Began is sent, so the item stays pressed while the frame is composed.
    app.inject(TouchPhase::Began, item.convertPointToScreen({25, 25}));
    const std::vector<uint8_t> pressed = compositor.compose(*view->screen(), 1.5).readRGBA();
    // item_pressed.png is blue (0x3060E0), so the corner's blue channel rises above 200 once
    // pressed.
    EXPECT_GT(shelltest::whiteGamePixel(pressed, corner.x, corner.y)[2], 200) << "the pressed picture";
    // Ten points higher, at (25, 15), the yellow icon is drawn over the pressed picture.
    EXPECT_GT(shelltest::whiteGamePixel(pressed, item.convertPointToScreen({25, 15}).x,
                                        item.convertPointToScreen({25, 15}).y)[0],
              200)
        << "the icon over it";
    // Cancelled rather than Ended, so the press is released without completing a tap on the item.
    app.inject(TouchPhase::Cancelled, item.convertPointToScreen({25, 25}));
    write(pressed, "sdk-float-menu-item-pressed.png");
}

TEST_F(OverGameFloatScreenshotTest, TheBannersMarkedWordIsDrawnInTheHighlightColourAndUnderlined) {
    SHELL_REQUIRE_GL();
    platform::ui::ScreenCompositor compositor(view);
    auto banner = std::make_shared<KXTipsView>();
    // The hashes around "here" mark the highlighted word. The assertion checks the label picked
    // that mark up.
    banner->build("Tap #here# to bind your account", 0, KXSharedInstance::sharedIns().windowTips(), {}, 0, true);
    ASSERT_TRUE(banner->contentLabel()->highlight);
    KXSharedInstance::sharedIns().windowTips()->setHidden(false);
    // The tips window is sized to the banner at the screen's origin.
    KXSharedInstance::sharedIns().windowTips()->updateWindowFrame({0, 0, banner->bounds().width(), banner->bounds().height()});
    KXSharedInstance::sharedIns().windowTips()->addSubview(banner);
    // A centre y of half the height puts the banner's top edge at y = 0.
    banner->setCenter({banner->center().x, banner->bounds().height() / 2});
    banner->setAlpha(1);
    const std::vector<uint8_t> rgba = compositor.compose(*view->screen(), 1.5).readRGBA();
    write(rgba, "sdk-tips-banner-highlight.png");

    // Over the label (15..424 x 15..35 points): white letters, the marked word in 253/123/53,
    // and its underline, a straight run of that colour.
    auto orange = [](const uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[1] < 170 && p[2] < 110; };
    auto white = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    int orangePixels = 0, whitePixels = 0, longestOrangeRow = 0;
    // Points are converted to pixels at 1.5. Rows 22..53 and columns 22..635 cover the label.
    for (int y = 15 * 3 / 2; y < 36 * 3 / 2; ++y) {
        int inRow = 0;
        for (int x = 15 * 3 / 2; x < 424 * 3 / 2; ++x) {
            // Row-major RGBA, 720 pixels wide, 4 bytes each.
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * 720 + x) * 4];
            orangePixels += orange(p);
            whitePixels += white(p);
            inRow += orange(p);
        }
        // Letters contribute scattered orange pixels to a row, but the underline fills one row
        // across the word. So more than 30 orange pixels in a single row means an underline is
        // there.
        longestOrangeRow = std::max(longestOrangeRow, inRow);
    }
    EXPECT_GT(whitePixels, 100) << "the plain words";
    EXPECT_GT(orangePixels, 40) << "the marked word";
    EXPECT_GT(longestOrangeRow, 30) << "its underline, about as wide as the word";
    // The banner holds its window: taken out, or the window outlives the test.
    banner->removeFromSuperview();
    KXSharedInstance::sharedIns().windowTips()->setHidden(true);
}

TEST_F(OverGameFloatScreenshotTest, AMarkedWordKeepsItsColourAndUnderlineOnEveryLineItFallsOn) {
    SHELL_REQUIRE_GL();
    platform::ui::ScreenCompositor compositor(view);
    auto banner = std::make_shared<KXTipsView>();
    // Seventeen wide characters, fifteen of them marked, in a label nine characters wide: the
    // marked run starts on the first line and ends on the second.
    banner->build("看#一二三四五六七八九十一二三四五#好", 0, KXSharedInstance::sharedIns().windowTips(), {}, 0, true);
    KXSharedInstance::sharedIns().windowTips()->setHidden(false);
    // Made 200 points tall so both wrapped lines fit inside the window.
    KXSharedInstance::sharedIns().windowTips()->updateWindowFrame({0, 0, banner->bounds().width(), 200});
    KXSharedInstance::sharedIns().windowTips()->addSubview(banner);
    banner->setFrame({0, 0, banner->bounds().width(), 200});
    // The background is stretched over the taller banner so the label sits on it.
    banner->backgroundImageView()->setFrame(banner->bounds());
    banner->setAlpha(1);
    KXTipsLabel& label = *banner->contentLabel();
    // Narrowed to 120 points so the text wraps, and given 70 points of height for two lines.
    label.setFrame({15, 15, 120, 70});
    const std::vector<uint8_t> rgba = compositor.compose(*view->screen(), 1.5).readRGBA();
    write(rgba, "sdk-tips-banner-highlight-wrapped.png");

    auto orange = [](const uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[1] < 170 && p[2] < 110; };
    auto white = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    // Per row of the label (15..85 x 15..135 points): its marked and plain pixels.
    struct Row {
        int y, orange, white;
    };
    std::vector<Row> rows;
    // Pixel rows 22..126 and columns 22..201 cover the label's frame.
    for (int y = 15 * 3 / 2; y < 85 * 3 / 2; ++y) {
        Row row{y, 0, 0};
        for (int x = 15 * 3 / 2; x < 135 * 3 / 2; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * 720 + x) * 4];
            row.orange += orange(p);
            row.white += white(p);
        }
        rows.push_back(row);
    }
    // Two underlines, a line apart, each nearly as wide as the run's part on its line; the
    // plain characters before and after the run stay white.
    std::vector<int> underlines;
    // A row with more than 80 orange pixels is taken as underline. A new underline is counted only
    // more than 3 rows below the last one, so one thick underline is not counted twice.
    for (const Row& row : rows)
        if (row.orange > 80 && (underlines.empty() || row.y > underlines.back() + 3))
            underlines.push_back(row.y);
    ASSERT_EQ(underlines.size(), 2u) << "one underline per line";
    // At scale 1.5, a 22-pixel gap between the underlines is about 15 points of line height.
    EXPECT_NEAR(underlines[1] - underlines[0], 22, 2) << "a line apart";
    int whiteAbove = 0, whiteBelow = 0;
    for (const Row& row : rows) {
        // Rows within 2 of an underline are skipped. Only the glyph rows of the first and second
        // lines are counted.
        if (row.y < underlines[0] - 2)
            whiteAbove += row.white;
        else if (row.y > underlines[0] + 2 && row.y < underlines[1] - 2)
            whiteBelow += row.white;
    }
    EXPECT_GT(whiteAbove, 20) << "the first character, plain";
    EXPECT_GT(whiteBelow, 20) << "the last character, plain";
    // The banner is taken out and the tips window hidden, as in the previous test.
    banner->removeFromSuperview();
    KXSharedInstance::sharedIns().windowTips()->setHidden(true);
}

}  // namespace
