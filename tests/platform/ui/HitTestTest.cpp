/*
 * Tests View::hitTest. Hidden, nearly transparent and non-interactive views are skipped along with
 * their subtrees, and later subviews win over earlier ones. A point outside a parent's bounds
 * reaches none of its subviews, even ones drawn past the parent. Hit testing follows a subview's
 * transform and an overridden pointInside.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>

#include "platform/ui/View.h"

namespace platform::ui {
namespace {

constexpr double kPi = std::numbers::pi;

// container(1) 200 x 200 holding, back to front: a(2) at (0, 0, 100, 100), b(3) at
// (50, 50, 100, 100) and far(4) at (150, 150, 100, 100), which reaches past the container.
struct Scene {
    std::shared_ptr<View> container = make(1, Rect(0, 0, 200, 200));
    std::shared_ptr<View> a = make(2, Rect(0, 0, 100, 100));
    std::shared_ptr<View> b = make(3, Rect(50, 50, 100, 100));
    std::shared_ptr<View> far = make(4, Rect(150, 150, 100, 100));

    Scene() {
        container->addSubview(a);
        container->addSubview(b);
        container->addSubview(far);
    }

    // Tags identify the hit view, so each case compares by tag and 0 stands for no hit.
    static std::shared_ptr<View> make(int tag, Rect frame) {
        auto view = std::make_shared<View>(frame);
        view->setTag(tag);
        return view;
    }
};

// Each case builds a fresh Scene, so changes never carry over. The alpha cut-off lies between
// 0.009 and 0.01. (220, 220) is inside far but outside the container, so nothing answers. (180,
// 180) reaches far whether or not the container clips.
TEST(HitTest, FollowsTheVisibilityInteractionAndOrderRules) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        Point p;
        int tag;  // 0: nothing answers
    };
    const Case cases[] = {
        {"top-most subview wins", [](Scene&) {}, {75, 75}, 3},
        {"only one subview there", [](Scene&) {}, {25, 25}, 2},
        {"no subview there", [](Scene&) {}, {175, 25}, 1},
        {"hidden view is skipped", [](Scene& s) { s.b->setHidden(true); }, {75, 75}, 2},
        {"interaction off is skipped", [](Scene& s) { s.b->setUserInteractionEnabled(false); }, {75, 75}, 2},
        {"nearly transparent is skipped", [](Scene& s) { s.b->setAlpha(0.009); }, {75, 75}, 2},
        {"faint but visible answers", [](Scene& s) { s.b->setAlpha(0.01); }, {75, 75}, 3},
        {"brought to front", [](Scene& s) { s.container->bringSubviewToFront(s.a.get()); }, {75, 75}, 2},
        {"hidden container hides all", [](Scene& s) { s.container->setHidden(true); }, {25, 25}, 0},
        {"transparent container hides all", [](Scene& s) { s.container->setAlpha(0); }, {25, 25}, 0},
        {"inert container takes nothing",
         [](Scene& s) { s.container->setUserInteractionEnabled(false); },
         {25, 25},
         0},
        {"inside both", [](Scene&) {}, {180, 180}, 4},
        {"outside the container", [](Scene&) {}, {220, 220}, 0},
        {"clipping changes nothing", [](Scene& s) { s.container->setClipsToBounds(true); }, {180, 180}, 4},
        {"left and top edges are in", [](Scene&) {}, {50, 50}, 3},
        {"right and bottom edges are out", [](Scene&) {}, {200, 100}, 0},
    };
    for (const Case& c : cases) {
        Scene scene;
        c.change(scene);
        View* hit = scene.container->hitTest(c.p);
        EXPECT_EQ(hit != nullptr ? hit->tag() : 0, c.tag) << c.name;
    }
}

// The bar is 100 x 20 centred at (100, 100). Turned a quarter, it covers x 90..110 and y 50..150,
// so (140, 100) falls to the parent, while (109, 149), just inside the far corner, still hits the
// bar.
TEST(HitTest, UsesTheTurnedShapeOfASubview) {
    auto parent = std::make_shared<View>(Rect(0, 0, 200, 200));
    auto bar = std::make_shared<View>(Rect(0, 0, 100, 20));
    bar->setCenter({100, 100});
    bar->setTransform(AffineTransform::rotation(kPi / 2));  // now upright: x 90..110, y 50..150
    parent->addSubview(bar);
    EXPECT_EQ(parent->hitTest({100, 55}), bar.get());
    EXPECT_EQ(parent->hitTest({140, 100}), parent.get());
    EXPECT_EQ(parent->hitTest({109, 149}), bar.get());
}

// A button that takes touches in a margin around itself.
class WideButton : public View {
  public:
    using View::View;
    // The test runs in the button's own bounds, widened by 10 points on every side, so the parent
    // point (45, 45) becomes (-5, -5), which is inside -10..30.
    bool pointInside(Point p) override {
        return Rect(bounds().x() - 10, bounds().y() - 10, bounds().width() + 20, bounds().height() + 20)
            .contains(p);
    }
};

// The button spans 50..70 in the parent. The widened area covers 40..80, so 79 hits the button and
// 81 falls to the parent.
TEST(HitTest, AnOverriddenPointInsideWidensTheTarget) {
    auto parent = std::make_shared<View>(Rect(0, 0, 200, 200));
    auto button = std::make_shared<WideButton>(Rect(50, 50, 20, 20));
    parent->addSubview(button);
    EXPECT_EQ(parent->hitTest({45, 45}), button.get());
    EXPECT_EQ(parent->hitTest({79, 60}), button.get());
    EXPECT_EQ(parent->hitTest({81, 60}), parent.get());
}

}  // namespace
}  // namespace platform::ui
