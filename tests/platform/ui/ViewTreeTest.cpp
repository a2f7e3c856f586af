/*
 * Exercises View's subview tree and its coordinate conversion. A parent owns its subviews, but a
 * subview's superview link does not keep the parent alive. Add and insert calls move a view that
 * already has a parent, and they refuse null views and cycles with one console line each.
 * Conversion goes through each level's centre, bounds origin and transform up to the screen and
 * back, and between windows it passes through screen coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/foundation/Console.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace platform::ui {
namespace {

constexpr double kPi = std::numbers::pi;

std::shared_ptr<View> tagged(int tag, Rect frame = Rect(0, 0, 10, 10)) {
    auto view = std::make_shared<View>(frame);
    view->setTag(tag);
    return view;
}

// Tags in subviews() order; a re-added view goes to the end, so the last entry is the frontmost.
std::vector<int> order(const View& parent) {
    std::vector<int> tags;
    for (const auto& sub : parent.subviews())
        tags.push_back(sub->tag());
    return tags;
}

// viewWithTag returns the receiver when it matches, then searches each child's whole subtree
// before moving to the next sibling. So tag 5 finds a1 under a rather than b, and tag 1 finds a
// rather than c.
TEST(ViewTree, ViewWithTagLooksAtItselfThenDepthFirst) {
    // root(0) -> a(1) -> a1(5) -> a1x(7)
    //                 -> a2(6)
    //         -> b(5) -> b1(7)
    //         -> c(1)
    auto root = tagged(0);
    auto a = tagged(1), a1 = tagged(5), a1x = tagged(7), a2 = tagged(6);
    auto b = tagged(5), b1 = tagged(7), c = tagged(1);
    root->addSubview(a);
    a->addSubview(a1);
    a1->addSubview(a1x);
    a->addSubview(a2);
    root->addSubview(b);
    b->addSubview(b1);
    root->addSubview(c);

    struct Case {
        View* from;
        int tag;
        View* found;
    };
    const Case cases[] = {
        {root.get(), 0, root.get()}, {root.get(), 1, a.get()},  {root.get(), 5, a1.get()},
        {root.get(), 7, a1x.get()},  {root.get(), 6, a2.get()}, {b.get(), 7, b1.get()},
        {b.get(), 5, b.get()},       {a2.get(), 7, nullptr},    {root.get(), 9999, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.from->viewWithTag(k.tag), k.found) << "tag " << k.tag;
}

TEST(ViewTree, SubviewsKeepTheirOrderThroughAddInsertAndFront) {
    auto parent = tagged(0);
    auto v1 = tagged(1), v2 = tagged(2), v3 = tagged(3), v4 = tagged(4), v5 = tagged(5);
    parent->addSubview(v1);
    parent->addSubview(v2);
    parent->addSubview(v3);
    EXPECT_EQ(order(*parent), (std::vector<int>{1, 2, 3}));

    parent->addSubview(v1);  // already there: moves to the top
    EXPECT_EQ(order(*parent), (std::vector<int>{2, 3, 1}));
    parent->insertSubview(v4, 0);
    EXPECT_EQ(order(*parent), (std::vector<int>{4, 2, 3, 1}));
    // An index past the end appends.
    parent->insertSubview(v5, 99);
    EXPECT_EQ(order(*parent), (std::vector<int>{4, 2, 3, 1, 5}));
    // A view that is already in the list is taken out first and then placed next to the sibling,
    // so v5 leaves the end and lands just before v2.
    parent->insertSubviewBelow(v5, v2.get());
    EXPECT_EQ(order(*parent), (std::vector<int>{4, 5, 2, 3, 1}));
    parent->insertSubviewAbove(v4, v1.get());
    EXPECT_EQ(order(*parent), (std::vector<int>{5, 2, 3, 1, 4}));
    parent->insertSubviewAbove(v2, v4.get());
    EXPECT_EQ(order(*parent), (std::vector<int>{5, 3, 1, 4, 2}));
    parent->bringSubviewToFront(v3.get());
    EXPECT_EQ(order(*parent), (std::vector<int>{5, 1, 4, 2, 3}));
    parent->bringSubviewToFront(tagged(8).get());  // not a subview: ignored
    EXPECT_EQ(order(*parent), (std::vector<int>{5, 1, 4, 2, 3}));

    v4->removeFromSuperview();
    EXPECT_EQ(order(*parent), (std::vector<int>{5, 1, 2, 3}));
    EXPECT_EQ(v4->superview(), nullptr);
    for (const auto& sub : parent->subviews())
        EXPECT_EQ(sub->superview(), parent.get());
}

TEST(ViewTree, AddingToAnotherParentMovesTheView) {
    auto first = tagged(1), second = tagged(2), child = tagged(3);
    first->addSubview(child);
    // A null sibling still inserts the view; the list here is empty, so it becomes the only
    // subview, and the first parent loses it.
    second->insertSubviewBelow(child, nullptr);
    EXPECT_TRUE(first->subviews().empty());
    EXPECT_EQ(order(*second), (std::vector<int>{3}));
    EXPECT_EQ(child->superview(), second.get());
}

// Refused here are a view added to itself, an ancestor added to or inserted into a descendant, and
// a null view; each refusal returns false and writes one console line, five in all.
TEST(ViewTree, RefusesLoopsAndMissingViews) {
    platform::ConsoleCapture console;
    auto root = tagged(1), mid = tagged(2), leaf = tagged(3);
    root->addSubview(mid);
    mid->addSubview(leaf);

    EXPECT_FALSE(leaf->addSubview(leaf));
    EXPECT_FALSE(leaf->addSubview(root));
    EXPECT_FALSE(mid->insertSubview(root, 0));
    EXPECT_FALSE(leaf->insertSubviewBelow(mid, nullptr));
    EXPECT_FALSE(root->addSubview(nullptr));
    EXPECT_EQ(console.lines().size(), 5u);

    // The tree is as it was.
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_EQ(mid->superview(), root.get());
    EXPECT_EQ(leaf->superview(), mid.get());
    EXPECT_TRUE(leaf->subviews().empty());
}

// The superview link does not own the parent, so once the parent is destroyed the child sees
// nullptr. The subview list does own its views: after held is moved in, removing it drops the only
// reference.
TEST(ViewTree, ASubviewOutlivingItsParentForgetsIt) {
    auto child = tagged(2);
    {
        auto parent = tagged(1);
        parent->addSubview(child);
    }
    EXPECT_EQ(child->superview(), nullptr);
    auto held = tagged(4);
    std::weak_ptr<View> watch = held;
    auto other = tagged(5);
    other->addSubview(std::move(held));
    other->subviews().front()->removeFromSuperview();  // the last reference goes with it
    EXPECT_TRUE(watch.expired());
}

class ViewConversion : public testing::UiTest {};

TEST_F(ViewConversion, PointsMapThroughEveryLevelToTheScreenAndBack) {
    // A window turned a quarter, as a landscape game window is: its bounds are 480 x 320.
    auto window = std::make_shared<Window>();
    window->setTransform(AffineTransform::rotation(kPi / 2));
    window->setFrame(app().screenBounds());
    // setFrame under the quarter turn turns the 320 x 480 screen into 480 x 320 bounds.
    ASSERT_EQ(window->bounds(), Rect(0, 0, 480, 320));

    auto panel = std::make_shared<View>(Rect(100, 50, 200, 100));
    panel->setBounds(Rect(10, 20, 200, 100));  // scrolled: (10, 20) is its top-left
    auto badge = std::make_shared<View>(Rect(0, 0, 40, 20));
    badge->setCenter({60, 70});
    badge->setTransform(AffineTransform::scale(2, 2));
    window->addSubview(panel);
    panel->addSubview(badge);

    struct Case {
        const View* view;
        Point local;
        Point screen;
    };
    // Badge (0, 0) worked through: it lies (-20, -10) from the badge's bounds centre, and scale 2
    // makes that (-40, -20), so in the panel it is (20, 50). Take away the panel's bounds origin
    // (10, 20) and add its frame origin (100, 50) to get window (110, 80). That is (-130, -80)
    // from the window's bounds centre (240, 160); the quarter turn gives (80, -130), and adding
    // the window's centre (160, 240) gives screen (240, 110).
    const Case cases[] = {
        {window.get(), {0, 0}, {320, 0}},      {window.get(), {480, 320}, {0, 480}},
        {window.get(), {100, 50}, {270, 100}}, {panel.get(), {10, 20}, {270, 100}},
        {panel.get(), {0, 0}, {290, 90}},      {badge.get(), {20, 10}, {220, 150}},
        {badge.get(), {0, 0}, {240, 110}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.view->convertPointToScreen(c.local), c.screen) << c.local;
        EXPECT_EQ(c.view->convertPointFromScreen(c.screen), c.local) << c.screen;
    }

    // Between two windows the screen is the common ground.
    auto upright = std::make_shared<Window>(Rect(20, 30, 100, 100));
    // The upright window sits untransformed at (20, 30), so screen (220, 150) is its (200, 120).
    EXPECT_EQ(badge->convertPointToView({20, 10}, upright.get()), (Point{200, 120}));
    EXPECT_EQ(upright->convertPointToView({200, 120}, badge.get()), (Point{20, 10}));
    EXPECT_EQ(badge->convertPointFromView({200, 120}, upright.get()), (Point{20, 10}));
    // A null view stands for the screen itself.
    EXPECT_EQ(panel->convertPointToView({10, 20}, nullptr), (Point{270, 100}));
    EXPECT_EQ(panel->convertPointFromView({270, 100}, nullptr), (Point{10, 20}));

    EXPECT_EQ(badge->window(), window.get());
    EXPECT_EQ(window->window(), window.get());
    EXPECT_EQ(std::make_shared<View>()->window(), nullptr);
}

// scale(0, 1) has no inverse, so mapping from the screen gives NaN. The child, collapsed to zero
// width, is not found by hitTest, and the parent is returned instead.
TEST_F(ViewConversion, ACollapsedViewMapsNothing) {
    auto parent = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto flat = std::make_shared<View>(Rect(0, 0, 50, 50));
    flat->setTransform(AffineTransform::scale(0, 1));
    parent->addSubview(flat);
    const Point p = flat->convertPointFromScreen({10, 10});
    EXPECT_TRUE(std::isnan(p.x));
    EXPECT_EQ(parent->hitTest({25, 25}), parent.get());
}

}  // namespace
}  // namespace platform::ui
