// Rectangle edges and containment, and printable forms for diagnostics and test output.
#include "platform/ui/Geometry.h"

#include <algorithm>
#include <ostream>

namespace platform::ui {

// Taking min and max of both edges makes a negative width work: x 10 with width -4 gives minX 6
// and maxX 10.
double Rect::minX() const {
    return std::min(origin.x, origin.x + size.width);
}
double Rect::maxX() const {
    return std::max(origin.x, origin.x + size.width);
}
double Rect::minY() const {
    return std::min(origin.y, origin.y + size.height);
}
double Rect::maxY() const {
    return std::max(origin.y, origin.y + size.height);
}

Rect Rect::standardized() const {
    return Rect(minX(), minY(), maxX() - minX(), maxY() - minY());
}

bool Rect::contains(Point p) const {
    // Half-open test; any comparison with NaN is false, so a NaN coordinate is never inside.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

Rect boundingBox(std::initializer_list<Point> points) {
    // An empty list gives the default rectangle, all zeros.
    if (points.size() == 0) return {};
    const Point& first = *points.begin();
    // Seeding with the first point rather than zeros keeps the origin out of the box: points {2,
    // 3} and {5, 1} give {2, 1, 3, 2}.
    double left = first.x, right = first.x, top = first.y, bottom = first.y;
    for (const Point& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return Rect(left, top, right - left, bottom - top);
}

std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "{" << p.x << ", " << p.y << "}";
}

std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << "{" << s.width << ", " << s.height << "}";
}

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    // Prints the raw origin and size, not the standardized edges, so a negative width shows as
    // negative.
    return out << "{" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << "}";
}

}  // namespace platform::ui
