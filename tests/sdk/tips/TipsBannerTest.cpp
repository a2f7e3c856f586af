// The tip banner and its window: the highlighted word, the banner's heights and its parts'
// frames, the enlarged touch areas, taps reported on the next pass, the window's band for
// each orientation and its turn with the status bar, and colours from hexadecimal values.
#include <gtest/gtest.h>

#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageLoading.h"
#include "sdk/core/KXSharedInstance.h"
#include "sdk/core/SdkBundle.h"
#include "sdk/core/VIDuvuVez.h"
#include "sdk/tips/KXTipsText.h"
#include "sdk/tips/KXTipsView.h"
#include "sdk/tips/KXTipsWindow.h"
#include "sdk/web/KXOrientationUtil.h"
#include "sdk/web/KXUIUtil.h"
#include "tests/sdk/SdkTestSupport.h"
#include "tests/sdk/tips/TipsTestImages.h"

namespace {

using platform::ui::Application;
using platform::ui::Rect;

// Records each delegate call by name, in order, so tests can check both which calls came and their
// sequence.
struct RecordingDelegate : KXTipsViewDelegate {
    std::vector<std::string> calls;
    void onShowFinished(KXTipsView&) override { calls.push_back("showFinished"); }
    void onButtonTap(KXTipsView&) override { calls.push_back("buttonTap"); }
    void onTap(KXTipsView&) override { calls.push_back("tap"); }
};

// A 320 x 480 portrait screen and three bundle images of known sizes, so every frame below can be
// worked out by hand.
class TipsBannerTest : public sdktest::SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        Application::shared().setScreen({320, 480}, 2);
        Application::shared().setStatusBarOrientation(platform::ui::kOrientationPortrait);
        VIDuvuVez::defaultSDK().setOrientation(2);  // portrait: the screen width is 320
        KXTipsWindow::installMaker();
        sdk::setBundleDirectory(bundle.path());
        // Clears decoded images, so images written into this test's bundle are read instead of
        // ones cached by an earlier test.
        platform::ui::clearUiImageCache();
        tipstest::writeTestPng(bundle / KXTipsView::kBackgroundImage, 20, 20);
        tipstest::writeTestPng(bundle / KXTipsView::kCloseImage, 16, 16);
        tipstest::writeTestPng(bundle / KXTipsView::kButtonImage, 10, 10);
    }
    void TearDown() override {
        sdk::setBundleDirectory({});
        platform::ui::clearUiImageCache();
        SdkTest::TearDown();
    }
    // Builds a new banner on each call, with the shared tips window and the recording delegate.
    std::shared_ptr<KXTipsView> banner(const std::string& content, int32_t type = 0, bool needButton = true) {
        auto view = std::make_shared<KXTipsView>();
        view->build(content, 0, KXSharedInstance::sharedIns().windowTips(), delegate, type, needButton);
        return view;
    }

    testing_support::TempDir bundle;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Every '#' is removed from the text. The first pair of marks around a span with no space is
// highlighted, with start and length counted in code points of the text without marks:
// "请#修改密码#以保护账号" gives start 1 and length 4. A span holding a space, such as "# # ", does not
// pair, which is why "a # #word# x" highlights "word" at start 3.
TEST(TipsTextTest, TheFirstMarkedWordIsHighlightedInTheTextWithoutMarks) {
    using Range = KXTipsText::Range;
    struct Case {
        std::string content, text;
        std::optional<Range> highlight;
    };
    for (const Case& c : {
             Case{"请#修改密码#以保护账号", "请修改密码以保护账号", Range{1, 4}},
             Case{"#one# and #two#", "one and two", Range{0, 3}},
             Case{"a # #word# x", "a  word x", Range{3, 4}},  // the lone mark before it counts
             Case{"# # # #ok#", "   ok", Range{3, 2}},
             Case{"only # one", "only  one", std::nullopt},
             Case{"##", "", std::nullopt},
             Case{"# spaced words #", " spaced words ", std::nullopt},
             Case{"\xF0\x9F\x98\x80#ab#", "\xF0\x9F\x98\x80" "ab", Range{1, 2}},  // one code point before
             Case{"end #x", "end x", std::nullopt},
             Case{"", "", std::nullopt},
         }) {
        const KXTipsText t = KXTipsText::fromContent(c.content);
        EXPECT_EQ(t.text, c.text) << c.content;
        EXPECT_EQ(t.highlight, c.highlight) << c.content;
        if (t.highlight) {
            // substring takes its start and length in the same code-point units as the range; the
            // check confirms the highlighted word stood between two marks in the content.
            const std::string word = KXTipsText::substring(t.text, t.highlight->start, t.highlight->length);
            EXPECT_EQ(c.content.find("#" + word + "#") != std::string::npos, true) << c.content;
        }
    }
}

// The top byte is alpha: 0xFFFD7B35 reads as alpha 255 (1.0) and red, green, blue 253, 123, 53,
// while a top byte of 0 gives full transparency.
TEST(TipsTextTest, HexColoursReadTheirAlphaByte) {
    const platform::ui::Color highlight = colorWithHexValue(0xFFFD7B35);
    EXPECT_EQ(highlight, (platform::ui::Color{253 / 255.0, 123 / 255.0, 53 / 255.0, 1}));
    EXPECT_EQ(colorWithHexValue(0x00FFFFFF).alpha, 0);
}

// A banner with text is 50 high and starts just above the screen (y -50) at alpha 0. The close
// button is 16 + 2 x 5 = 26 wide plus 15, so 41, at x 320 - 41 = 279; the label fills the rest:
// 320 - 15 - 15 - 41 = 249.
TEST_F(TipsBannerTest, HeightsAndFramesOfTheParts) {
    const auto text = banner("欢迎#回来#");
    EXPECT_EQ(text->frame(), Rect(0, -50, 320, 50));
    EXPECT_EQ(text->alpha(), 0);
    // Close image 16 x 16 with 5-point insets: 26 wide, framed 15 larger to the left and below.
    EXPECT_EQ(text->textSpaceRight(), 41);
    EXPECT_EQ(text->button()->frame(), Rect(279, 10, 41, 31));
    EXPECT_EQ(text->button()->frame().maxX(), 320);  // flush with the screen's right edge
    EXPECT_EQ(text->contentLabel()->frame(), Rect(15, 15, 320 - 15 - 15 - 41, 20));
    EXPECT_EQ(text->contentLabel()->text(), "欢迎回来");
    EXPECT_EQ(text->backgroundImageView()->frame(), Rect(0, 0, 320, 50));

    // Empty content gives the 15-point minimum height and no label at all.
    const auto empty = banner("");
    EXPECT_EQ(empty->frame(), Rect(0, -15, 320, 15));
    EXPECT_EQ(empty->contentLabel(), nullptr);
    EXPECT_EQ(empty->button()->frame().y(), -8);  // round(7.5 - 15.5)

    // The welcome type swaps the close image for an 80 x 32 titled button 15 points from the right
    // edge, at x 225; needButton false only hides it.
    const auto welcome = banner("登录中...", KXTipsView::kWelcomeType);
    EXPECT_EQ(welcome->button()->frame(), Rect(320 - 80 - 15, 9, 80, 32));
    EXPECT_EQ(welcome->button()->title(), "取消登录");
    EXPECT_FALSE(welcome->button()->isHidden());
    EXPECT_TRUE(banner("x", KXTipsView::kWelcomeType, false)->button()->isHidden());
}

// An icon taller than the text sets the height to 7 above + 40 + 15 below = 62 and pushes the text
// to start at 15 + 30 = 45.
TEST_F(TipsBannerTest, TheGameIconSetsTheHeightOrIsCentred) {
    tipstest::writeTestPng(bundle / KXTipsView::kIconImage, 30, 40);
    const auto tall = banner("text");
    EXPECT_EQ(tall->frame().height(), 62);  // 7 + 40 + 15
    EXPECT_EQ(tall->iconImageView()->frame(), Rect(15, 7, 30, 40));
    EXPECT_EQ(tall->textSpaceLeft(), 45);
    EXPECT_EQ(tall->contentLabel()->frame().x(), 45);

    // Same file path with a new size, so the cache must be cleared first or the 30 x 40 image
    // would be reused.
    platform::ui::clearUiImageCache();
    tipstest::writeTestPng(bundle / KXTipsView::kIconImage, 20, 21);
    // 7 + 21 + 15 = 43 is below 50, so the height stays 50 and the icon is centred at y 25.
    const auto small = banner("text");
    EXPECT_EQ(small->frame().height(), 50);
    EXPECT_EQ(small->iconImageView()->center().y, 25);
}

TEST_F(TipsBannerTest, TheCancelButtonTakesTouchesAroundIt) {
    const auto welcome = banner("登录中...", KXTipsView::kWelcomeType);
    KXTipsButton& button = *welcome->button();
    struct Case {
        double x, y;
        bool hits;
    };
    // The touch area reaches 10 points to the left, 20 to the right of the 80-point width and 20
    // above, but ends at the 32-point bottom.
    for (const Case& c : {Case{-10, -20, true}, Case{-10.5, 0, false}, Case{99.5, 5, true}, Case{100.5, 5, false},
                          Case{40, -20.5, false}, Case{40, 31.5, true}, Case{40, 32.5, false}})
        EXPECT_EQ(button.hitTest({c.x, c.y}) == &button, c.hits) << c.x << "," << c.y;
    // The close button's area is its frame.
    const auto closing = banner("x");
    EXPECT_EQ(closing->button()->enlargedRect(), closing->button()->bounds());
}

// Taps are queued and reach the delegate only on a later run-loop pass, never inside inject.
TEST_F(TipsBannerTest, TapsReachTheDelegateOnTheNextPass) {
    std::shared_ptr<KXTipsView> view = banner("text");
    std::shared_ptr<KXTipsWindow> window = KXSharedInstance::sharedIns().windowTips();
    window->setHidden(false);
    window->updateWindowFrame(Rect(0, 0, 320, 50));
    window->addSubview(view);
    view->setFrame(Rect(0, 0, 320, 50));
    view->setAlpha(0.95);

    Application& app = Application::shared();
    // (100, 20) is inside the banner but left of the close button at x 279, so it counts as a tap
    // on the banner.
    app.inject(platform::ui::TouchPhase::Began, {100, 20});
    app.inject(platform::ui::TouchPhase::Ended, {100, 20});
    EXPECT_TRUE(delegate->calls.empty());
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"tap"});

    // The close button acts on touch down, and its two calls come together.
    delegate->calls.clear();
    // (310, 20) falls on the close button, which acts on Began; the Ended touch at the same point
    // adds no further calls.
    app.inject(platform::ui::TouchPhase::Began, {310, 20});
    EXPECT_TRUE(delegate->calls.empty());
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"buttonTap", "showFinished"}));
    app.inject(platform::ui::TouchPhase::Ended, {310, 20});
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(delegate->calls.size(), 2u);

    // A banner gone before the pass reports nothing.
    delegate->calls.clear();
    // A tap queued just before the banner is removed and released is dropped: the pending pass
    // neither keeps the banner alive nor calls the delegate.
    view->onTapped();
    view->removeFromSuperview();
    window->setHidden(true);
    std::weak_ptr<KXTipsView> gone = view;
    view.reset();
    platform::RunLoop::main().runOnce();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(delegate->calls.empty());
}

// The window's bounds stay a width x 50 band while its frame and rotation move it to the edge for
// each SDK orientation: top; bottom at y 480 - 50 = 430 turned by pi; right at x 320 - 50 = 270
// turned by pi/2; left turned by -pi/2.
TEST_F(TipsBannerTest, TheWindowFitsABandForEachOrientation) {
    struct Case {
        int setting;
        Rect frame;
        double rotation;
    };
    // S: the screen height for the SDK orientation (480 portrait, 320 landscape).
    for (const Case& c : {Case{2, Rect(0, 0, 320, 50), 0}, Case{3, Rect(0, 430, 320, 50), std::numbers::pi},
                          Case{4, Rect(270, 0, 50, 480), std::numbers::pi / 2},
                          Case{5, Rect(0, 0, 50, 480), -std::numbers::pi / 2}}) {
        VIDuvuVez::defaultSDK().setOrientation(c.setting);
        const int o = KXOrientationUtil::interfaceOrientationOfKXOrientation();
        Application::shared().setStatusBarOrientation(o);
        // Each new window starts hidden at level 4 and records the status-bar orientation when it
        // is shown.
        auto window = std::make_shared<KXTipsWindow>();
        EXPECT_TRUE(window->isHidden());
        EXPECT_EQ(window->windowLevel(), 4);
        window->setHidden(false);
        EXPECT_EQ(window->lastOrientation(), o);
        const double width = KXUIUtil::getScreenWidth();
        window->updateWindowFrame(Rect(0, 0, width, 50));
        EXPECT_EQ(window->frame(), c.frame) << c.setting;
        EXPECT_EQ(window->bounds().size, (platform::ui::Size{width, 50})) << c.setting;
        EXPECT_EQ(window->transform(), platform::ui::AffineTransform::rotation(c.rotation)) << c.setting;
        window->setHidden(true);
    }
}

// Setting 0 allows both portrait orientations, so the window follows a turn upside down and back,
// but ignores a landscape turn and keeps its last orientation.
TEST_F(TipsBannerTest, AStatusBarTurnMovesTheBand) {
    VIDuvuVez::defaultSDK().setOrientation(0);  // portrait either way up
    auto window = std::make_shared<KXTipsWindow>();
    window->setHidden(false);
    window->updateWindowFrame(Rect(0, 0, 320, 50));
    EXPECT_EQ(window->frame(), Rect(0, 0, 320, 50));

    window->onOrientation(platform::ui::kOrientationPortraitUpsideDown);
    EXPECT_EQ(window->frame(), Rect(0, 430, 320, 50));
    EXPECT_EQ(window->transform(), platform::ui::AffineTransform::rotation(std::numbers::pi));
    window->onOrientation(platform::ui::kOrientationLandscapeRight);  // refused under this setting
    EXPECT_EQ(window->lastOrientation(), platform::ui::kOrientationPortraitUpsideDown);
    window->onOrientation(platform::ui::kOrientationPortrait);
    EXPECT_EQ(window->frame(), Rect(0, 0, 320, 50));
    EXPECT_EQ(window->transform(), platform::ui::AffineTransform::identity());
    window->setHidden(true);
}

}  // namespace
