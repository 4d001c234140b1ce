#pragma once

#include "ui/Geometry.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace irvo::ui {

enum class LineCap : uint8_t { butt, round, square };
enum class LineJoin : uint8_t { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    std::vector<double> dash {};
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct CornerRadii {
    double topLeading = 0;
    double bottomLeading = 0;
    double bottomTrailing = 0;
    double topTrailing = 0;
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};

// A vector outline: moves, lines, quadratic and cubic curves. Angles are in degrees,
// measured clockwise from the positive x axis (y grows downwards).
class Path {
public:
    enum class Op : uint8_t { move, line, quad, cubic, close };

    Path& moveTo(Point p);
    Path& lineTo(Point p);
    Path& quadTo(Point to, Point control);
    Path& curveTo(Point to, Point control1, Point control2);
    Path& close();

    Path& addRect(const Rect& r);
    // `continuous` draws the Mac's smooth (squircle-like) corners.
    Path& addRoundedRect(const Rect& r, double radius, bool continuous = true);
    Path& addUnevenRoundedRect(const Rect& r, const CornerRadii& radii, bool continuous = true);
    Path& addEllipse(const Rect& r);
    Path& addCapsule(const Rect& r);
    Path& addArc(Point center, double radius, double startDegrees, double endDegrees, bool clockwise = true);
    Path& addLines(const std::vector<Point>& points);
    Path& addPath(const Path& other);

    Path translated(double dx, double dy) const;
    Path scaled(double sx, double sy, Point about = {}) const;
    // The part of the outline between fractions `from` and `to` of its length.
    Path trimmed(double from, double to) const;

    bool isEmpty() const { return m_ops.empty(); }
    Rect bounds() const;
    // Nonzero-winding containment test.
    bool contains(Point p) const;

    const std::vector<Op>& ops() const { return m_ops; }
    const std::vector<Point>& points() const { return m_points; }
    friend bool operator==(const Path&, const Path&) = default;

private:
    std::vector<Op> m_ops;
    std::vector<Point> m_points;
};

// The outline of a built-in or custom shape, fitted to any rectangle; used by shape
// views, clip shapes, masks and content shapes.
struct Shape {
    enum class Kind : uint8_t {
        rectangle,
        roundedRectangle,
        unevenRoundedRectangle,
        capsule,
        circle,
        ellipse,
        custom,
    };
    Kind kind = Kind::rectangle;
    double cornerRadius = 0;
    bool continuous = true;
    CornerRadii radii {};
    std::function<Path(const Rect&)> custom {};
    // A custom shape's own numbers that animate (an outline's corner radius),
    // and its outline for any values of them: with both, a change of outline
    // under an animation moves through the values in between.
    std::vector<double> animatableData {};
    std::function<Path(const Rect&, const std::vector<double>&)> customAt {};

    Path path(const Rect& r) const;
};

} // namespace irvo::ui
