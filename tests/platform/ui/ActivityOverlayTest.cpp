#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "platform/ui/ActivityOverlay.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

int backdropsIn(const View& view) {
    int count = 0;
    for (const auto& sub : view.subviews())
        count += (sub->tag() == ActivityOverlay::kBackdropTag) + backdropsIn(*sub);
    return count;
}

TEST(ActivityOverlay, LaysOutInWholePointsOverTheView) {
    struct Case {
        Size bounds;
        Rect backdrop;
        Rect spinner;
        Rect label;
    };
    const Case cases[] = {
        {{480, 320}, Rect(0, 0, 480, 320), Rect(224, 144, 32, 32), Rect(205, 176, 80, 20)},
        // Fractions are cut off before the arithmetic.
        {{481.9, 321.7}, Rect(0, 0, 481, 321), Rect(224, 144, 32, 32), Rect(205, 176, 80, 20)},
        // Smaller than the spinner: halves are cut toward zero, not down.
        {{21, 11}, Rect(0, 0, 21, 11), Rect(-5, -10, 32, 32), Rect(-24, 22, 80, 20)},
        {{0, 0}, Rect(0, 0, 0, 0), Rect(-16, -16, 32, 32), Rect(-35, 16, 80, 20)},
    };
    for (const Case& c : cases) {
        auto view = std::make_shared<View>(Rect(Point{7, 9}, c.bounds));
        ActivityOverlay overlay;
        overlay.show(view, "Loading");
        ASSERT_TRUE(overlay.isShowing());
        EXPECT_EQ(overlay.backdrop()->frame(), c.backdrop) << c.bounds;
        EXPECT_EQ(overlay.spinner()->frame(), c.spinner) << c.bounds;
        EXPECT_EQ(overlay.label()->frame(), c.label) << c.bounds;
    }
}

TEST(ActivityOverlay, LooksLikeALoadingOverlay) {
    auto view = std::make_shared<View>(Rect(0, 0, 480, 320));
    view->addSubview(std::make_shared<View>(Rect(0, 0, 10, 10)));
    ActivityOverlay overlay;
    overlay.show(view, "加载中");

    View* backdrop = overlay.backdrop();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(view->subviews().back().get(), backdrop);  // on top of what was there
    EXPECT_EQ(backdrop->tag(), ActivityOverlay::kBackdropTag);
    EXPECT_EQ(backdrop->backgroundColor(), Color::black());
    EXPECT_EQ(backdrop->alpha(), 0.5);
    ASSERT_EQ(backdrop->subviews().size(), 2u);
    EXPECT_EQ(backdrop->subviews()[0].get(), overlay.spinner());
    EXPECT_EQ(backdrop->subviews()[1].get(), overlay.label());

    EXPECT_EQ(overlay.spinner()->style(), ActivityIndicatorView::Style::WhiteLarge);
    EXPECT_TRUE(overlay.spinner()->isAnimating());
    EXPECT_FALSE(overlay.spinner()->isHidden());
    EXPECT_EQ(overlay.label()->text(), "加载中");
    EXPECT_EQ(overlay.label()->textColor(), Color::white());
    EXPECT_EQ(overlay.label()->fontSize(), 15);
    EXPECT_EQ(overlay.label()->backgroundColor(), Color::clear());
}

TEST(ActivityOverlay, ShowingAgainReplacesSoOneHideClears) {
    auto view = std::make_shared<View>(Rect(0, 0, 480, 320));
    ActivityOverlay overlay;
    overlay.show(view, "one");
    overlay.show(view, "two");
    EXPECT_EQ(backdropsIn(*view), 1);
    EXPECT_EQ(overlay.label()->text(), "two");
    overlay.hide();
    EXPECT_EQ(backdropsIn(*view), 0);
    EXPECT_FALSE(overlay.isShowing());
    EXPECT_EQ(overlay.backdrop(), nullptr);
    overlay.hide();  // nothing up: nothing happens
}

TEST(ActivityOverlay, ReplacesABackdropLeftByAnotherOverlay) {
    auto view = std::make_shared<View>(Rect(0, 0, 480, 320));
    auto inner = std::make_shared<View>(Rect(0, 0, 100, 100));
    view->addSubview(inner);
    ActivityOverlay earlier;
    earlier.show(inner, "earlier");
    ActivityOverlay later;
    later.show(view, "later");
    EXPECT_EQ(backdropsIn(*view), 1);
    EXPECT_FALSE(earlier.isShowing());
    later.hide();
    EXPECT_EQ(backdropsIn(*view), 0);
}

TEST(ActivityOverlay, MovesToTheNewViewAndLeavesWithTheOverlay) {
    auto first = std::make_shared<View>(Rect(0, 0, 480, 320));
    auto second = std::make_shared<View>(Rect(0, 0, 320, 480));
    {
        ActivityOverlay overlay;
        overlay.show(first, "a");
        overlay.show(second, "b");
        EXPECT_EQ(backdropsIn(*first), 0);
        EXPECT_EQ(backdropsIn(*second), 1);
    }
    EXPECT_EQ(backdropsIn(*second), 0);
}

TEST(ActivityOverlay, SurvivesItsViewGoingAway) {
    ActivityOverlay overlay;
    {
        auto view = std::make_shared<View>(Rect(0, 0, 100, 100));
        overlay.show(view, "a");
    }
    EXPECT_FALSE(overlay.isShowing());
    overlay.hide();
    overlay.show(nullptr, "b");
    EXPECT_FALSE(overlay.isShowing());
}

class ActivityOverlayTouches : public testing::UiTest {};

TEST_F(ActivityOverlayTouches, TheBackdropTakesTheTouchesUntilHidden) {
    class Counting : public View {
      public:
        using View::View;
        int began = 0;
        void touchesBegan(const Touch&) override { ++began; }
    };
    auto window = std::make_shared<Window>();
    auto game = std::make_shared<Counting>(Rect(0, 0, 1, 1));
    window->setRootView(game);
    window->makeKeyAndVisible();

    ActivityOverlay overlay;
    overlay.show(game, "wait");
    overlay.show(game, "wait");
    EXPECT_TRUE(app().inject(TouchPhase::Began, {100, 100}, 1));
    app().inject(TouchPhase::Ended, {100, 100}, 1);
    EXPECT_EQ(game->began, 0);

    overlay.hide();
    EXPECT_TRUE(app().inject(TouchPhase::Began, {100, 100}, 1));
    app().inject(TouchPhase::Ended, {100, 100}, 1);
    EXPECT_EQ(game->began, 1);
}

}  // namespace
}  // namespace platform::ui
