#pragma once

#include <algorithm>
#include <cmath>

namespace irvo::platform {

// Points, sizes and rectangles in points (not pixels), as the Mac uses them.
// A Rect does not know its convention: AppKit frames grow upward from the
// bottom-left of the primary screen; the window list, Accessibility and event
// locations grow downward from its top-left. `flipped` converts between them.
struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h)
        : origin { x, y }
        , size { w, h }
    {
    }
    bool operator==(const Rect&) const = default;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Half-open on the far edges, as a point test in a rectangle is on the Mac.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
    Rect intersection(const Rect& r) const
    {
        double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        double x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
        if (x1 <= x0 || y1 <= y0)
            return Rect();
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    Rect insetBy(double dx, double dy) const { return Rect(origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy); }
    Rect offsetBy(double dx, double dy) const { return Rect(origin.x + dx, origin.y + dy, size.width, size.height); }
    Rect integral() const
    {
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return Rect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
    }
    // The same rectangle in the other vertical convention, given the height of
    // the primary screen (the one whose bottom-left is the global origin).
    Rect flipped(double primaryHeight) const { return Rect(origin.x, primaryHeight - maxY(), size.width, size.height); }
};

inline Point flipped(Point p, double primaryHeight) { return Point { p.x, primaryHeight - p.y }; }

} // namespace irvo::platform
