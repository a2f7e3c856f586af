/*
 * Checks how a View turns its bounds size, centre and affine transform into a frame, and how
 * setFrame works that backwards. The frame is the axis-aligned box of the bounds rectangle after
 * the transform is applied about the centre. setFrame can therefore recover a bounds size only
 * when the transform keeps edges on the axes. Alpha is checked on its own as a clamped value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/ui/View.h"

namespace platform::ui {
namespace {

constexpr double kPi = std::numbers::pi;

// Builds a view with no parent whose bounds start at the origin; the cases below read only frame,
// bounds size and centre.
std::shared_ptr<View> viewWith(Size size, Point center, const AffineTransform& t) {
    auto view = std::make_shared<View>();
    view->setBounds(Rect(Point{}, size));
    view->setCenter(center);
    view->setTransform(t);
    return view;
}

// Quarter turn worked through: 100 x 50 turned is a 50 x 100 box centred on (200, 100), so x = 200
// - 25 = 175 and y = 100 - 50 = 50. In the last case the translation is added after the rotation
// without being turned, so the box simply moves by (1, 2).
TEST(ViewFrame, IsTheBoxOfTheTransformedBoundsAboutTheCentre) {
    struct Case {
        const char* name;
        AffineTransform t;
        Rect frame;
    };
    // A 100 x 50 view centred on (200, 100).
    const Case cases[] = {
        {"identity", AffineTransform::identity(), Rect(150, 75, 100, 50)},
        {"quarter turn", AffineTransform::rotation(kPi / 2), Rect(175, 50, 50, 100)},
        {"half turn", AffineTransform::rotation(kPi), Rect(150, 75, 100, 50)},
        {"quarter turn back", AffineTransform::rotation(-kPi / 2), Rect(175, 50, 50, 100)},
        {"three quarters", AffineTransform::rotation(3 * kPi / 2), Rect(175, 50, 50, 100)},
        {"scale", AffineTransform::scale(2, 3), Rect(100, 25, 200, 150)},
        {"mirror", AffineTransform::scale(-1, 1), Rect(150, 75, 100, 50)},
        {"translation", AffineTransform::translation(10, -5), Rect(160, 70, 100, 50)},
        {"turned and moved", AffineTransform::rotation(kPi / 2).concat(AffineTransform::translation(1, 2)),
         Rect(176, 52, 50, 100)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(viewWith({100, 50}, {200, 100}, c.t)->frame(), c.frame) << c.name;
    }

    // A square turned 45 degrees has its corners 50 * sqrt(2) from the centre, so the box reaches
    // that far each way; the irrational result needs a tolerance.
    const Rect diamond = viewWith({100, 100}, {0, 0}, AffineTransform::rotation(kPi / 4))->frame();
    EXPECT_NEAR(diamond.x(), -50 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(diamond.height(), 100 * std::sqrt(2.0), 1e-9);
}

// The frame's midpoint, less any translation, becomes the centre, and its size divided back
// through the transform becomes the bounds size. The edge band, 50 x 480 under a quarter turn,
// gives bounds 480 x 50 and centre (295, 240); translation (10, 10) on a frame at (10, 10) gives
// (60, 35) - (10, 10) = (50, 25).
TEST(ViewFrame, SettingItUnderATransformPlacesCentreAndBounds) {
    struct Case {
        const char* name;
        AffineTransform t;
        Rect frame;
        Size bounds;
        Point center;
    };
    const Case cases[] = {
        {"identity", AffineTransform::identity(), Rect(10, 20, 100, 50), {100, 50}, {60, 45}},
        {"quarter turn swaps the size",
         AffineTransform::rotation(kPi / 2),
         Rect(175, 50, 50, 100),
         {100, 50},
         {200, 100}},
        {"quarter turn back",
         AffineTransform::rotation(-kPi / 2),
         Rect(0, 0, 320, 480),
         {480, 320},
         {160, 240}},
        {"half turn keeps it", AffineTransform::rotation(kPi), Rect(0, 0, 50, 100), {50, 100}, {25, 50}},
        // A landscape banner band along the right edge of a 320 x 480 screen.
        {"band at the edge",
         AffineTransform::rotation(kPi / 2),
         Rect(270, 0, 50, 480),
         {480, 50},
         {295, 240}},
        {"scale divides", AffineTransform::scale(2, 4), Rect(0, 0, 200, 100), {100, 25}, {100, 50}},
        {"scaled quarter turn",
         AffineTransform::rotation(kPi / 2).concat(AffineTransform::scale(2, 2)),
         Rect(0, 0, 100, 60),
         {30, 50},
         {50, 30}},
        {"translation moves the centre",
         AffineTransform::translation(10, 10),
         Rect(10, 10, 100, 50),
         {100, 50},
         {50, 25}},
        {"negative size reads as its mirror",
         AffineTransform::identity(),
         Rect(110, 70, -100, -50),
         {100, 50},
         {60, 45}},
    };
    for (const Case& c : cases) {
        // Starting at 7 x 9 shows that setFrame replaces the old bounds size.
        auto view = viewWith({7, 9}, {0, 0}, c.t);
        view->setFrame(c.frame);
        EXPECT_EQ(view->bounds().size, c.bounds) << c.name;
        EXPECT_EQ(view->center(), c.center) << c.name;
        EXPECT_EQ(view->frame(), c.frame.standardized()) << c.name;
    }
}

// At 30 degrees no single bounds size fits the frame box, so the 100 x 40 bounds stay and only the
// centre moves to the frame's midpoint.
TEST(ViewFrame, UnderAFreeRotationOnlyTheCentreMoves) {
    auto view = viewWith({100, 40}, {0, 0}, AffineTransform::rotation(kPi / 6));
    view->setFrame(Rect(0, 0, 10, 10));
    EXPECT_EQ(view->bounds().size, (Size{100, 40}));
    EXPECT_EQ(view->center(), (Point{5, 5}));
}

// The constructor's frame sets the centre to (50, 25). Later transform and bounds changes turn or
// resize about that centre, giving (25, -25, 50, 100) and then (40, 20, 20, 10).
TEST(ViewFrame, TransformAndBoundsKeepTheCentre) {
    auto view = std::make_shared<View>(Rect(0, 0, 100, 50));
    view->setTransform(AffineTransform::rotation(kPi / 2));
    EXPECT_EQ(view->center(), (Point{50, 25}));
    EXPECT_EQ(view->frame(), Rect(25, -25, 50, 100));
    view->setTransform(AffineTransform::identity());
    view->setBounds(Rect(0, 0, 20, 10));
    EXPECT_EQ(view->frame(), Rect(40, 20, 20, 10));
}

TEST(ViewLook, AlphaStaysBetweenZeroAndOne) {
    auto view = std::make_shared<View>();
    // Each pair is the value given and the value kept: values out of range clamp to the nearer
    // end, NaN becomes 0, and 0.004 is kept exactly.
    const std::pair<double, double> cases[] = {{0.5, 0.5}, {-1, 0}, {2, 1}, {NAN, 0}, {0.004, 0.004}};
    for (const auto& [given, kept] : cases) {
        view->setAlpha(given);
        EXPECT_EQ(view->alpha(), kept) << given;
    }
}

}  // namespace
}  // namespace platform::ui
