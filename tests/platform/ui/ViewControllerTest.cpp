// View controllers: views made on first use, presenting over the window, navigation stacks, and
// a window's root controller.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/ViewController.h"

namespace platform::ui::testing {
namespace {

// Counts viewDidLoad calls, to show that a view is loaded only once.
struct CountingController : ViewController {
    int loads = 0;
    void viewDidLoad() override { ++loads; }
};

class ViewControllerTest : public UiTest {};

TEST_F(ViewControllerTest, PresentsOverTheWindowAndDismisses) {
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto root = std::make_shared<CountingController>();
    window->setRootViewController(root);
    // Setting a root controller makes its view the window's root view, which loads it.
    EXPECT_EQ(window->rootView(), root->view().get());
    root->view();
    // Asking for the view again reuses it, so viewDidLoad ran once.
    EXPECT_EQ(root->loads, 1);

    auto modal = std::make_shared<ViewController>();
    root->presentViewController(modal);
    EXPECT_EQ(root->presentedViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), root.get());
    EXPECT_EQ(modal->view()->superview(), window.get());
    // A presented controller's view is added to the window and sized to the window's bounds.
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    root->dismissViewController();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    // Clears the root controller before the local window goes out of scope.
    window->setRootViewController(nullptr);
}

TEST_F(ViewControllerTest, ANavigationStackShowsItsTop) {
    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    NavigationController navigation(first);
    navigation.view();
    EXPECT_EQ(first->view()->superview(), navigation.view().get());
    navigation.pushViewController(second);
    EXPECT_EQ(navigation.topViewController(), second.get());
    // Pushing takes the previous top's view out of the navigation view and puts the new top's view
    // in.
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->superview(), navigation.view().get());
    auto modal = std::make_shared<ViewController>();
    second->presentViewController(modal);
    // A controller presented from the top of the stack becomes the visible one.
    EXPECT_EQ(navigation.visibleViewController(), modal.get());
    second->dismissViewController();
    navigation.popViewController();
    // With only the root left, popping does nothing.
    navigation.popViewController();  // the root stays
    EXPECT_EQ(navigation.viewControllers().size(), 1u);
    EXPECT_EQ(navigation.visibleViewController(), first.get());
}

TEST_F(ViewControllerTest, RotationAnswersFollowTheSupportedMask) {
    ViewController plain;
    // A default controller allows portrait and landscape left but not upside down, and it refuses
    // 0.
    EXPECT_TRUE(plain.shouldAutorotateToInterfaceOrientation(kOrientationPortrait));
    EXPECT_FALSE(plain.shouldAutorotateToInterfaceOrientation(kOrientationPortraitUpsideDown));
    EXPECT_TRUE(plain.shouldAutorotateToInterfaceOrientation(kOrientationLandscapeLeft));
    EXPECT_FALSE(plain.shouldAutorotateToInterfaceOrientation(0));
}

}  // namespace
}  // namespace platform::ui::testing
