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
    Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    Point operator-(Point o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;

    Rect() = default;
    Rect(double x, double y, double w, double h)
        : x(x)
        , y(y)
        , width(w)
        , height(h)
    {
    }
    Rect(Point origin, Size size)
        : Rect(origin.x, origin.y, size.width, size.height)
    {
    }
    bool operator==(const Rect&) const = default;

    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    // Half-open on the far edges.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool containsRect(const Rect& o) const { return o.x >= x && o.y >= y && o.maxX() <= maxX() && o.maxY() <= maxY(); }
    bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
    Rect intersection(const Rect& r) const
    {
        double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        double x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
        if (x1 <= x0 || y1 <= y0)
            return Rect();
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    Rect united(const Rect& o) const
    {
        double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }
    Rect insetBy(double dx, double dy) const
    {
        return Rect(x + dx, y + dy, std::max(0.0, width - 2 * dx), std::max(0.0, height - 2 * dy));
    }
    Rect offsetBy(double dx, double dy) const { return Rect(x + dx, y + dy, width, height); }
    Rect integral() const
    {
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return Rect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
    }
    // The same rectangle in the other vertical convention, given the height of
    // the primary screen (the one whose bottom-left is the global origin).
    Rect flipped(double primaryHeight) const { return Rect(x, primaryHeight - maxY(), width, height); }
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

inline Point flipped(Point p, double primaryHeight) { return Point {p.x, primaryHeight - p.y}; }

// Whether the pointer is in a rectangle, with the window system's half-open
// edges: x in [minX, maxX) and, bottom-left coordinates, y in (minY, maxY]
// (a pointer on the top edge is in, on the bottom edge out); flipped
// (top-left) coordinates take y in [minY, maxY).
inline bool mouseInRect(Point p, const Rect& r, bool isFlipped = false)
{
    if (p.x < r.minX() || p.x >= r.maxX())
        return false;
    return isFlipped ? p.y >= r.minY() && p.y < r.maxY() : p.y > r.minY() && p.y <= r.maxY();
}

} // namespace irvo::platform
