// Plane geometry of the UI layer: points, sizes and rectangles in points (doubles), with
// y growing downwards as on the screen.
#pragma once

#include <initializer_list>
#include <iosfwd>

namespace platform::ui {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }

    // Edges of the standardized rectangle, so a negative size reads as its mirror.
    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point mid() const { return {midX(), midY()}; }

    // The same rectangle with a non-negative width and height.
    Rect standardized() const;
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Left and top edges are inside, right and bottom edges outside; a NaN point is never inside.
    bool contains(Point p) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle holding every point (an empty one at the origin for none).
Rect boundingBox(std::initializer_list<Point> points);

std::ostream& operator<<(std::ostream& out, const Point& p);
std::ostream& operator<<(std::ostream& out, const Size& s);
std::ostream& operator<<(std::ostream& out, const Rect& r);

}  // namespace platform::ui
