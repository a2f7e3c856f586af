/*
 * Tests the Application's list of windows. A Window joins the list when it is made and leaves it
 * when destroyed. The list is ordered by window level and, within a level, by the order in which
 * windows were shown. When the key window is hidden or destroyed, the key role moves to the
 * topmost visible window. Also covered are the root view, which fills the window's bounds, and
 * makeKeyAndVisible going through the overridable setHidden.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

class WindowStack : public testing::UiTest {
  protected:
    static std::shared_ptr<Window> window(int tag, double level) {
        auto w = std::make_shared<Window>();
        w->setTag(tag);
        w->setWindowLevel(level);
        return w;
    }

    // Tags from app().windows(), lowest level first.
    static std::vector<int> stack() {
        std::vector<int> tags;
        for (Window* w : app().windows())
            tags.push_back(w->tag());
        return tags;
    }
};

// A new window is already in the list while hidden, and its frame is the 320 x 480 screen.
TEST_F(WindowStack, WindowsStartHiddenOverTheScreen) {
    auto w = std::make_shared<Window>();
    EXPECT_TRUE(w->isHidden());
    EXPECT_FALSE(w->isKeyWindow());
    EXPECT_EQ(w->frame(), Rect(0, 0, 320, 480));
    EXPECT_EQ(w->windowLevel(), kWindowLevelNormal);
    EXPECT_EQ(app().windows(), (std::vector<Window*>{w.get()}));
}

TEST_F(WindowStack, OrdersByLevelThenByTheOrderShown) {
    auto game = window(1, kWindowLevelNormal);
    auto alert = window(2, kWindowLevelAlert);
    auto floating = window(3, kWindowLevelNormal + 2);
    auto statusBar = window(4, kWindowLevelStatusBar);
    auto tips = window(5, kWindowLevelNormal + 4);
    auto second = window(6, kWindowLevelNormal);
    auto overlay = window(7, kWindowLevelNormal + 3);
    // Never shown: in the order made within a level.
    EXPECT_EQ(stack(), (std::vector<int>{1, 6, 3, 7, 5, 4, 2}));

    // Showing a window raises it to the top of its own level only; windows of higher levels stay
    // above it.
    game->makeKeyAndVisible();
    EXPECT_EQ(stack(), (std::vector<int>{6, 1, 3, 7, 5, 4, 2}));
    second->setHidden(false);
    EXPECT_EQ(stack(), (std::vector<int>{1, 6, 3, 7, 5, 4, 2}));
    second->setHidden(false);   // already shown: stays where it is
    // Unlike the repeated setHidden(false) just before, makeKeyAndVisible raises a window that is
    // already shown.
    game->makeKeyAndVisible();  // shown again on top of its level
    EXPECT_EQ(stack(), (std::vector<int>{6, 1, 3, 7, 5, 4, 2}));

    // A level change takes effect at once.
    tips->setWindowLevel(kWindowLevelNormal - 1);
    EXPECT_EQ(stack(), (std::vector<int>{5, 6, 1, 3, 7, 4, 2}));

    // Hiding keeps the place; showing again moves to the top of the level.
    game->setHidden(true);
    second->setHidden(true);
    game->setHidden(false);
    EXPECT_EQ(stack(), (std::vector<int>{5, 6, 1, 3, 7, 4, 2}));
    second->setHidden(false);
    EXPECT_EQ(stack(), (std::vector<int>{5, 1, 6, 3, 7, 4, 2}));

    // Destroying a window removes it from the list.
    overlay.reset();
    EXPECT_EQ(stack(), (std::vector<int>{5, 1, 6, 3, 4, 2}));
}

TEST_F(WindowStack, TheKeyRolePassesToTheTopVisibleWindowWhenTheKeyOneGoes) {
    auto game = window(1, kWindowLevelNormal);
    auto floating = window(2, kWindowLevelNormal + 2);
    auto sdk = window(3, kWindowLevelNormal + 3);
    game->makeKeyAndVisible();
    floating->setHidden(false);
    EXPECT_EQ(app().keyWindow(), game.get());
    EXPECT_FALSE(floating->isKeyWindow());

    sdk->makeKeyAndVisible();
    EXPECT_TRUE(sdk->isKeyWindow());
    EXPECT_FALSE(game->isKeyWindow());

    // With sdk hidden, floating at level normal + 2 is the topmost visible window, so it takes the
    // key role ahead of game.
    sdk->setHidden(true);
    EXPECT_EQ(app().keyWindow(), floating.get());
    game->makeKeyWindow();
    EXPECT_EQ(app().keyWindow(), game.get());
    EXPECT_FALSE(game->isHidden());

    sdk->makeKeyAndVisible();
    // Destroying the key window hands the role on just as hiding it does.
    sdk.reset();
    EXPECT_EQ(app().keyWindow(), floating.get());

    floating->setHidden(true);
    EXPECT_EQ(app().keyWindow(), game.get());
    // With no visible window left, keyWindow is nullptr.
    game.reset();
    EXPECT_EQ(app().keyWindow(), nullptr);
}

// The root view becomes the window's subview, and its frame is set to the window's bounds whatever
// it was before. A later resize of the window resizes it too. Replacing or clearing the root view
// removes the old one, so the window keeps at most one subview.
TEST_F(WindowStack, TheRootViewFillsTheWindowAndFollowsItsSize) {
    auto w = std::make_shared<Window>(Rect(10, 20, 100, 200));
    auto root = std::make_shared<View>(Rect(5, 5, 1, 1));
    w->setRootView(root);
    EXPECT_EQ(w->rootView(), root.get());
    EXPECT_EQ(root->superview(), w.get());
    EXPECT_EQ(root->frame(), Rect(0, 0, 100, 200));

    w->setFrame(Rect(0, 0, 300, 50));
    EXPECT_EQ(root->frame(), Rect(0, 0, 300, 50));

    auto next = std::make_shared<View>();
    w->setRootView(next);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_EQ(next->frame(), Rect(0, 0, 300, 50));
    EXPECT_EQ(w->subviews().size(), 1u);

    w->setRootView(nullptr);
    EXPECT_EQ(w->rootView(), nullptr);
    EXPECT_TRUE(w->subviews().empty());
}

TEST_F(WindowStack, AWindowSubclassCanRefuseToShow) {
    // The window layer calls the overridable setHidden, so a subclass sees every show.
    class Lockable : public Window {
      public:
        bool locked = true;
        int shows = 0;
        // Counts every request to show and drops each one while locked, so a locked window stays
        // hidden even through makeKeyAndVisible.
        void setHidden(bool hidden) override {
            if (!hidden) ++shows;
            if (!hidden && locked) return;
            Window::setHidden(hidden);
        }
    };
    auto w = std::make_shared<Lockable>();
    w->makeKeyAndVisible();
    EXPECT_EQ(w->shows, 1);
    EXPECT_TRUE(w->isHidden());
    w->locked = false;
    w->makeKeyAndVisible();
    EXPECT_FALSE(w->isHidden());
    EXPECT_TRUE(w->isKeyWindow());
}

}  // namespace
}  // namespace platform::ui
