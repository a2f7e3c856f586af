// Affine transforms: quarter-turn snapping, composition, inversion and rectangle bounds.
#include "platform/ui/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::ui {

namespace {

// How far an angle may sit from a whole number of quarter turns and still count as one;
// far below any angle a caller means, far above the rounding in multiples of pi/2.
constexpr double kQuarterTurnTolerance = 1e-9;

}  // namespace

AffineTransform AffineTransform::rotation(double radians) {
    const double quarters = radians / (std::numbers::pi / 2);
    if (std::isfinite(quarters) && std::fabs(quarters) < 1e15) {
        const double whole = std::round(quarters);
        if (std::fabs(quarters - whole) < kQuarterTurnTolerance) {
            static constexpr double kCos[4] = {1, 0, -1, 0};
            static constexpr double kSin[4] = {0, 1, 0, -1};
            const int turn = static_cast<int>(std::fmod(std::fmod(whole, 4) + 4, 4));
            return {kCos[turn], kSin[turn], -kSin[turn], kCos[turn], 0, 0};
        }
    }
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& then) const {
    const AffineTransform& t = then;
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

std::optional<AffineTransform> AffineTransform::inverted() const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    return AffineTransform{
        d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
    const Rect s = r.standardized();
    return boundingBox({apply(Point{s.minX(), s.minY()}), apply(Point{s.maxX(), s.minY()}),
                        apply(Point{s.minX(), s.maxY()}), apply(Point{s.maxX(), s.maxY()})});
}

}  // namespace platform::ui
