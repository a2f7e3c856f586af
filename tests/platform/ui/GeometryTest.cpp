/*
 * Tests the geometry types. AffineTransform::rotation gives exact values at quarter turns and
 * leaves other angles unrounded. concat and the rotated, scaled and translated helpers compose in
 * a fixed order. inverted() fails on a collapsing matrix, and mapping a Rect yields the bounding
 * box of its corners. Rect::contains treats edges as half-open, and a negative size means the same
 * area.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/AffineTransform.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {
namespace {

constexpr double kPi = std::numbers::pi;

// Any multiple of pi/2, including negative turns and turns beyond 2 pi, must give exact 0 and plus
// or minus 1 rather than cos(pi/2) near 6e-17. The case values show the layout a = cos, b = sin, c
// = -sin, d = cos.
TEST(AffineTransform, QuarterTurnsAreExact) {
    struct Case {
        double radians;
        AffineTransform expected;
    };
    const Case cases[] = {
        {0, {1, 0, 0, 1, 0, 0}},
        {kPi / 2, {0, 1, -1, 0, 0, 0}},
        {kPi, {-1, 0, 0, -1, 0, 0}},
        {-kPi / 2, {0, -1, 1, 0, 0, 0}},
        {3 * kPi / 2, {0, -1, 1, 0, 0, 0}},
        {-kPi, {-1, 0, 0, -1, 0, 0}},
        {2 * kPi, {1, 0, 0, 1, 0, 0}},
        {5 * kPi / 2, {0, 1, -1, 0, 0, 0}},
        {-7 * kPi / 2, {0, 1, -1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const AffineTransform t = AffineTransform::rotation(c.radians);
        EXPECT_EQ(t, c.expected) << "radians " << c.radians << " gave " << t.a << " " << t.b << " " << t.c
                                 << " " << t.d;
    }
}

// At pi/6 the plain sine and cosine are kept, and 1e-6 past a quarter turn is not snapped.
TEST(AffineTransform, OtherAnglesAreNotSnapped) {
    const AffineTransform t = AffineTransform::rotation(kPi / 6);
    EXPECT_DOUBLE_EQ(t.a, std::sqrt(3.0) / 2);
    EXPECT_DOUBLE_EQ(t.b, 0.5);
    EXPECT_DOUBLE_EQ(t.c, -0.5);
    // A hair off a quarter turn is still a real angle, not a snapped one.
    EXPECT_NE(AffineTransform::rotation(kPi / 2 + 1e-6).a, 0);
}

// x.concat(y) applies x first: translation(10, 0) then scale(2, 2) sends (1, 1) to (11, 1) and
// then to (22, 2). rotated(pi/2) on translation(10, 0) turns (1, 0) to (0, 1) first and then
// shifts it to (10, 1).
TEST(AffineTransform, ComposesInTheOrderNamed) {
    struct Case {
        const char* name;
        AffineTransform t;
        Point in;
        Point out;
    };
    const Case cases[] = {
        {"translate then scale",
         AffineTransform::translation(10, 0).concat(AffineTransform::scale(2, 2)),
         {1, 1},
         {22, 2}},
        {"scale then translate",
         AffineTransform::scale(2, 2).concat(AffineTransform::translation(10, 0)),
         {1, 1},
         {12, 2}},
        // The helpers apply their step first, then the transform they extend.
        {"rotated translation", AffineTransform::translation(10, 0).rotated(kPi / 2), {1, 0}, {10, 1}},
        {"scaled rotation", AffineTransform::rotation(kPi).scaled(3, 1), {1, 2}, {-3, -2}},
        {"translated scale", AffineTransform::scale(2, 2).translated(1, 1), {0, 0}, {2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.t.apply(c.in), c.out) << c.name;
}

// Exact equality of the round trip is required, not nearness. A zero or NaN scale must yield no
// inverse.
TEST(AffineTransform, InverseUndoesAndCollapseHasNone) {
    const AffineTransform t = AffineTransform::rotation(kPi / 2)
                                  .concat(AffineTransform::scale(2, 4))
                                  .concat(AffineTransform::translation(7, -3));
    const auto inverse = t.inverted();
    ASSERT_TRUE(inverse.has_value());
    const Point p{12.5, -40};
    EXPECT_EQ(inverse->apply(t.apply(p)), p);
    EXPECT_TRUE(inverse->concat(t).isIdentity());

    EXPECT_FALSE(AffineTransform::scale(0, 1).inverted().has_value());
    EXPECT_FALSE(AffineTransform::scale(NAN, 1).inverted().has_value());
}

TEST(AffineTransform, RectangleBoundsAreTheBoxOfTheTurnedCorners) {
    EXPECT_EQ(AffineTransform::rotation(kPi / 2).apply(Rect(0, 0, 100, 50)), Rect(-50, 0, 50, 100));
    EXPECT_EQ(AffineTransform::scale(-1, 2).apply(Rect(10, 10, 20, 20)), Rect(-30, 20, 20, 40));
    const Rect diamond = AffineTransform::rotation(kPi / 4).apply(Rect(-1, -1, 2, 2));
    EXPECT_NEAR(diamond.x(), -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(diamond.width(), 2 * std::sqrt(2.0), 1e-12);
}

// The left and top edges are inside, the right edge x = 40 and the bottom edge y = 60 are outside,
// and NaN is never inside. (40, 60, -30, -40) standardizes to the same rectangle.
TEST(Rect, ContainsLeftAndTopEdgesButNotRightAndBottom) {
    const Rect r(10, 20, 30, 40);
    struct Case {
        Point p;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true},  {{39.999, 59.999}, true}, {{40, 30}, false},
        {{20, 60}, false}, {{9.999, 30}, false},     {{NAN, 30}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p;
    // A negative size describes the same area.
    EXPECT_TRUE(Rect(40, 60, -30, -40).contains({10, 20}));
    EXPECT_EQ(Rect(40, 60, -30, -40).standardized(), r);
}

}  // namespace
}  // namespace platform::ui
