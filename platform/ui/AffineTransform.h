// A 2x3 affine transform of the plane, as views use it:
//   x' = a*x + c*y + tx,  y' = b*x + d*y + ty.
// Rotations by whole quarter turns use exact 0 and +-1, so frames of turned views compare exactly.
#pragma once

#include <optional>

#include "platform/ui/Geometry.h"

namespace platform::ui {

struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive angles turn clockwise on the y-down screen.
    static AffineTransform rotation(double radians);

    // This transform followed by `then`.
    AffineTransform concat(const AffineTransform& then) const;
    // The named step applied before this transform, as the platform's helpers do.
    AffineTransform rotated(double radians) const { return rotation(radians).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform translated(double dx, double dy) const { return translation(dx, dy).concat(*this); }

    // None when the transform collapses the plane.
    std::optional<AffineTransform> inverted() const;
    bool isIdentity() const { return *this == AffineTransform{}; }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace platform::ui
