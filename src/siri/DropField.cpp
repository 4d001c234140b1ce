/*
 * Evaluates the drop's signed distance field and traces its boundary. bead estimates the distance
 * to a superellipse from its value and gradient. capsule is the distance to a rounded rectangle,
 * and field joins the two with a smooth minimum as wide as the neck. outline casts rays from a
 * point inside and finds where the field turns positive. DropOutline then turns those points into
 * a closed smooth path and a custom shape.
 */
#include "siri/DropField.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace irvo {

using platform::Point;

// The scale is floored at 0.01, so toDropUnits never divides by zero or by a negative number.
DropField::DropField(const DropFrame& frame)
    : island(frame.island)
    , center {frame.drop[0], frame.drop[1]}
    , radii {frame.drop[2], frame.drop[3]}
    , power(frame.exponent)
    , neck(frame.neck)
    , scale(frame.extra[2] <= 0.01 ? 0.01 : double(frame.extra[2]))
{
}

double DropField::bead(Point q) const
{
    // Offsets are floored at 0.0001, so the logarithms below stay finite on the centre lines.
    const double ex = std::max(std::abs(q.x - center.x) / radii.x, 0.0001);
    const double ey = std::max(std::abs(q.y - center.y) / radii.y, 0.0001);
    // The powers through logarithms: two logs and three exponentials where
    // four powers would do the same (this runs ~10,000 times a frame).
    const double lx = std::log(ex), ly = std::log(ey);
    const double f = std::exp(power * lx);
    const double g = std::exp(power * ly);
    const double sum = f + g;
    const double F = std::exp(std::log(sum) / power);
    const double k = F / sum; // sum^(1/power - 1)
    const double gx = f / ex * k / radii.x;
    const double gy = g / ey * k / radii.y;
    // F − 1 divided by the gradient's length is a first-order distance estimate, negative where F
    // < 1. The floor on the gradient keeps the centre from dividing by zero.
    return (F - 1) / std::max(std::sqrt(gx * gx + gy * gy), 0.00001);
}

double DropField::capsule(Point q) const
{
    // For an island of 200 × 40, r = 20 and the straight part reaches 80 either side of the
    // middle, so dx is the distance beyond that part.
    const double r = std::min(island.width, island.height) / 2;
    const double dx = std::abs(q.x - island.midX()) - (island.width / 2 - r);
    const double dy = std::abs(q.y - island.midY()) - (island.height / 2 - r);
    const double ox = std::max(dx, 0.0), oy = std::max(dy, 0.0);
    // Outside, this is the distance to the nearest rounded end or edge. Inside, the larger of dx
    // and dy (both negative) gives how deep the point lies.
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0) - r;
}

double DropField::field(Point q) const
{
    const double a = capsule(q);
    const double b = bead(q);
    // h is 1 where both distances agree and 0 once they differ by the neck or more. The union is
    // thus lowered by up to neck / 4 where bead and capsule meet; with a neck of 6 and a = b, that
    // is 1.5.
    const double h = std::max(neck - std::abs(a - b), 0.0) / (neck <= 0.0001 ? 0.0001 : neck);
    return std::min(a, b) - neck * h * h / 4;
}

Point DropField::toDropUnits(Point view) const
{
    // Scales about the drop centre, so both unit systems coincide at that point.
    return {center.x + (view.x - center.x) / scale, center.y + (view.y - center.y) / scale};
}

Point DropField::toView(Point drop) const
{
    return {center.x + (drop.x - center.x) * scale, center.y + (drop.y - center.y) * scale};
}

std::vector<Point> DropField::outline(int count) const
{
    const Point below {island.midX(), island.midY() + 3};
    // Rays need an origin inside the shape. The preferred origin is 3 units below the island's
    // middle; otherwise it is the drop centre.
    const Point origin = isInside(below) ? toView(below) : center;
    if (!isInside(toDropUnits(origin)))
        return {};

    // reach is the farthest corner of the bead's box (1.1 radii) or the island grown by 4, seen
    // from the origin, so every ray is long enough to leave the shape.
    double reach = 0;
    const Point corners[] = {
        {center.x - 1.1 * radii.x * scale, center.y - 1.1 * radii.y * scale},
        {center.x + 1.1 * radii.x * scale, center.y + 1.1 * radii.y * scale},
        toView({island.minX() - 4, island.minY() - 4}),
        toView({island.maxX() + 4, island.maxY() + 4}),
    };
    for (const Point& p : corners)
        reach = std::max(reach, std::hypot(p.x - origin.x, p.y - origin.y));
    if (count <= 0)
        return {};

    // Each ray takes 40 coarse samples and keeps the farthest one inside. It then bisects 14 times
    // toward the next sample, leaving the crossing within longest / 40 / 16384.
    const double longest = scale * neck + reach + 4;
    auto inside = [&](Point direction, double r) {
        return isInside(toDropUnits({origin.x + direction.x * r, origin.y + direction.y * r}));
    };
    std::vector<Point> points;
    points.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double theta = 2 * std::numbers::pi * i / count;
        const Point direction {std::cos(theta), std::sin(theta)};
        double inner = 0;
        for (int j = 1; j <= 40; ++j)
            if (double r = longest * j / 40; inside(direction, r))
                inner = r;
        double outer = std::min(longest, inner + longest / 40);
        for (int k = 0; k < 14; ++k) {
            const double mid = (inner + outer) / 2;
            (inside(direction, mid) ? inner : outer) = mid;
        }
        const double r = (inner + outer) / 2;
        points.push_back({origin.x + direction.x * r, origin.y + direction.y * r});
    }
    return points;
}

ui::Path DropOutline::path(const platform::Rect&) const
{
    ui::Path path;
    const size_t n = points.size();
    if (n < 3)
        return path;
    // Wraps any index, including −1 and n + 1, into the ring.
    auto at = [&](long k) { return points[size_t((k % long(n) + long(n)) % long(n))]; };
    path.moveTo(at(0));
    for (long i = 0; i < long(n); ++i) {
        const Point p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // Each Catmull-Rom segment from p1 to p2 becomes a cubic Bézier with control points p1 +
        // (p2 − p0) / 6 and p2 − (p3 − p1) / 6.
        path.curveTo(
            p2, {p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6},
            {p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6});
    }
    path.close();
    return path;
}

ui::Shape DropOutline::shape() const
{
    ui::Shape s;
    s.kind = ui::Shape::Kind::custom;
    // The lambda holds its own copy of the outline, so the shape does not depend on this object's
    // lifetime.
    s.custom = [outline = *this](const platform::Rect& r) { return outline.path(r); };
    return s;
}

} // namespace irvo
