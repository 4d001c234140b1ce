/*
 * Builds vector paths as two parallel arrays: one op per segment kind, and the points each op
 * consumes, in order. A move or line takes one point, a quad two (control, then end), a cubic
 * three (c1, c2, end) and a close none. flatten walks both arrays together to turn curves into
 * polylines, which trimming and hit testing work on. Shape::path turns a shape description and a
 * rect into one of these paths.
 */
#include "ui/Path.h"

#include <cmath>
#include <numbers>

namespace irvo::ui {

Path& Path::moveTo(Point p)
{
    m_ops.push_back(Op::move);
    m_points.push_back(p);
    return *this;
}

// A line with nothing before it becomes a move, so a path never begins with a segment that has no
// start point.
Path& Path::lineTo(Point p)
{
    if (m_ops.empty())
        return moveTo(p);
    m_ops.push_back(Op::line);
    m_points.push_back(p);
    return *this;
}

Path& Path::quadTo(Point to, Point control)
{
    m_ops.push_back(Op::quad);
    m_points.push_back(control);
    m_points.push_back(to);
    return *this;
}

Path& Path::curveTo(Point to, Point c1, Point c2)
{
    m_ops.push_back(Op::cubic);
    m_points.push_back(c1);
    m_points.push_back(c2);
    m_points.push_back(to);
    return *this;
}

Path& Path::close()
{
    // Closing an empty path, or closing twice in a row, adds nothing.
    if (!m_ops.empty() && m_ops.back() != Op::close)
        m_ops.push_back(Op::close);
    return *this;
}

Path& Path::addRect(const Rect& r)
{
    // The corners go top-left, top-right, bottom-right, bottom-left, then back to the start.
    moveTo({r.x, r.y});
    lineTo({r.maxX(), r.y});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.x, r.maxY()});
    return close();
}

namespace {
    // Cubic approximation of a quarter circle.
    constexpr double kappa = 0.5522847498;

    // The continuous corner from the end of a top edge (going clockwise), in a
    // frame where the corner is at the origin, the incoming edge runs along +x
    // towards it and the outgoing one along +y. `emit` receives (to, c1, c2).
    template <class F> void continuousCorner(double r, F&& emit)
    {
        emit(Point {-0.66993427 * r, 0.06549600 * r}, Point {-1.08849323 * r, 0}, Point {-0.86840689 * r, 0});
        emit(
            Point {-0.06549569 * r, 0.66993493 * r}, Point {-0.37282392 * r, 0.19262309 * r},
            Point {-0.19262262 * r, 0.37282401 * r});
        emit(Point {0, 1.52866483 * r}, Point {0, 0.86840701 * r}, Point {0, 1.08849299 * r});
    }
    // This equals the outgoing-edge distance of continuousCorner's last end point, so a continuous
    // corner takes up this many radii along each edge.
    constexpr double continuousExtent = 1.52866483;
}

Path& Path::addRoundedRect(const Rect& r, double radius, bool continuous)
{
    return addUnevenRoundedRect(r, {radius, radius, radius, radius}, continuous);
}

Path& Path::addUnevenRoundedRect(const Rect& r, const CornerRadii& radii, bool continuous)
{
    // The largest circular radius that still fits. For a 100×40 rect, the limit is 20.
    double limit = std::min(r.width, r.height) / 2;
    // Corners: top-trailing, bottom-trailing, bottom-leading, top-leading (clockwise).
    double rad[4] = {radii.topTrailing, radii.bottomTrailing, radii.bottomLeading, radii.topLeading};
    Point corner[4] = {{r.maxX(), r.y}, {r.maxX(), r.maxY()}, {r.x, r.maxY()}, {r.x, r.y}};
    // Unit vectors: along the incoming edge (towards the corner) and the outgoing edge.
    Point in[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    Point out[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    bool useContinuous[4];
    double extent[4];
    for (int i = 0; i < 4; ++i) {
        double rr = std::max(0.0, rad[i]);
        // A continuous corner is kept only if its longer extent fits. With a limit of 20, radius
        // 10 gives 15.29 and stays continuous. Radius 15 gives 22.93, so it falls back to a
        // circular corner of 15 rather than being shrunk.
        useContinuous[i] = continuous && rr * continuousExtent <= limit;
        // Only circular corners are clamped to the limit. A negative radius was already raised to
        // 0 above.
        if (!useContinuous[i])
            rr = std::min(rr, limit);
        rad[i] = rr;
        extent[i] = useContinuous[i] ? rr * continuousExtent : rr;
    }
    // Maps a corner-local point into rect coordinates. For the top-trailing corner (in = +x, out =
    // +y), the local point {-5, 0} lies 5 left of the top-right corner.
    auto map = [&](int i, Point p) {
        // p.x runs along `in` (negative = before the corner), p.y along `out`.
        return Point {corner[i].x + in[i].x * p.x + out[i].x * p.y, corner[i].y + in[i].y * p.x + out[i].y * p.y};
    };
    // Starts just past the top-leading corner's curve, because that corner is drawn last. Its
    // curve ends back at this point before close.
    moveTo({r.x + extent[3], r.y});
    for (int i = 0; i < 4; ++i) {
        // The straight edge runs up to where this corner's curve starts. A corner with radius 0
        // skips the curve, so the path makes a sharp turn there.
        lineTo(map(i, {-extent[i], 0}));
        if (rad[i] <= 0)
            continue;
        if (useContinuous[i]) {
            continuousCorner(
                rad[i], [&](Point to, Point c1, Point c2) { curveTo(map(i, to), map(i, c1), map(i, c2)); });
        } else {
            double k = rad[i] * kappa;
            // This is a single cubic for the quarter circle. Its control points sit k along the
            // incoming and outgoing edges from the curve's ends.
            curveTo(map(i, {0, rad[i]}), map(i, {-rad[i] + k, 0}), map(i, {0, rad[i] - k}));
        }
    }
    return close();
}

Path& Path::addEllipse(const Rect& r)
{
    double cx = r.midX(), cy = r.midY(), rx = r.width / 2, ry = r.height / 2;
    double kx = rx * kappa, ky = ry * kappa;
    // The ellipse starts at its rightmost point. It then goes through the bottom, left and top
    // points as four quarter curves.
    moveTo({cx + rx, cy});
    curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    return close();
}

// A capsule is always circular, with a radius of half the shorter side, so its short ends become
// full semicircles.
Path& Path::addCapsule(const Rect& r) { return addRoundedRect(r, std::min(r.width, r.height) / 2, false); }

Path& Path::addArc(Point c, double radius, double startDegrees, double endDegrees, bool clockwise)
{
    double a0 = startDegrees * std::numbers::pi / 180, a1 = endDegrees * std::numbers::pi / 180;
    // The end angle is brought onto the requested side of the start. For example, 0° to 90°
    // counter-clockwise becomes 0° to −270°, a sweep of −3π/2. Equal angles give a zero sweep.
    if (clockwise) {
        while (a1 < a0)
            a1 += 2 * std::numbers::pi;
    } else {
        while (a1 > a0)
            a1 -= 2 * std::numbers::pi;
    }
    double sweep = a1 - a0;
    // One cubic is used per quarter turn or part of one. The 1e-9 keeps an exact multiple from
    // gaining a segment: a 270° sweep gives ceil(3 − 1e-9) = 3, and a zero sweep still gives 1.
    int segments = std::max(1, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / segments;
    Point start {c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
    // On an existing path, a line joins the current point to the arc's start instead of starting a
    // new subpath.
    if (m_ops.empty())
        moveTo(start);
    else
        lineTo(start);
    for (int i = 0; i < segments; ++i) {
        double s = a0 + step * i, e = s + step;
        // This is the control-arm length for a circular arc of angle `step`. tan keeps the sign of
        // `step`, so a negative sweep flips the arms to match the direction of travel.
        double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
        Point p0 {c.x + radius * std::cos(s), c.y + radius * std::sin(s)};
        Point p3 {c.x + radius * std::cos(e), c.y + radius * std::sin(e)};
        // The controls lie along the circle's tangent (−sin, cos) at each end: forwards from p0
        // and backwards from p3.
        Point c1 {p0.x - k * std::sin(s), p0.y + k * std::cos(s)};
        Point c2 {p3.x + k * std::sin(e), p3.y - k * std::cos(e)};
        curveTo(p3, c1, c2);
    }
    return *this;
}

Path& Path::addLines(const std::vector<Point>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
        i == 0 ? moveTo(points[i]) : lineTo(points[i]);
    return *this;
}

Path& Path::addPath(const Path& other)
{
    // Each op's points are copied along with it, so the two arrays stay paired.
    m_ops.insert(m_ops.end(), other.m_ops.begin(), other.m_ops.end());
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
    return *this;
}

Path Path::translated(double dx, double dy) const
{
    Path p = *this;
    for (auto& pt : p.m_points)
        pt = {pt.x + dx, pt.y + dy};
    return p;
}

Path Path::scaled(double sx, double sy, Point about) const
{
    Path p = *this;
    // Each point moves away from `about` by the factors. The ops are unchanged, so curves stay
    // curves.
    for (auto& pt : p.m_points)
        pt = {about.x + (pt.x - about.x) * sx, about.y + (pt.y - about.y) * sy};
    return p;
}

namespace {
    // Flattens to polylines (one per subpath) for measuring, trimming and hit tests.
    std::vector<std::vector<Point>> flatten(const Path& path, bool closeSubpaths)
    {
        std::vector<std::vector<Point>> out;
        const auto& ops = path.ops();
        const auto& pts = path.points();
        size_t pi = 0;
        Point cur {}, start {};
        for (auto op : ops) {
            switch (op) {
            case Path::Op::move:
                cur = start = pts[pi++];
                out.push_back({cur});
                break;
            case Path::Op::line:
                cur = pts[pi++];
                if (out.empty())
                    out.push_back({});
                out.back().push_back(cur);
                break;
            case Path::Op::quad: {
                Point c = pts[pi], to = pts[pi + 1];
                pi += 2;
                // A quadratic is sampled at 12 even steps of t, and a cubic below at 16. The start
                // point is already in the polyline.
                for (int i = 1; i <= 12; ++i) {
                    double t = i / 12.0, u = 1 - t;
                    out.back().push_back(
                        {u * u * cur.x + 2 * u * t * c.x + t * t * to.x,
                         u * u * cur.y + 2 * u * t * c.y + t * t * to.y});
                }
                cur = to;
                break;
            }
            case Path::Op::cubic: {
                Point c1 = pts[pi], c2 = pts[pi + 1], to = pts[pi + 2];
                pi += 3;
                for (int i = 1; i <= 16; ++i) {
                    double t = i / 16.0, u = 1 - t;
                    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    out.back().push_back(
                        {a * cur.x + b * c1.x + c * c2.x + d * to.x, a * cur.y + b * c1.y + c * c2.y + d * to.y});
                }
                cur = to;
                break;
            }
            case Path::Op::close:
                // Only when asked, the subpath's start is appended, so its closing edge gets
                // measured. The current point returns to the start either way.
                if (closeSubpaths && !out.empty())
                    out.back().push_back(start);
                cur = start;
                break;
            }
        }
        return out;
    }
}

Path Path::trimmed(double from, double to) const
{
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    Path result;
    if (to <= from)
        return result;
    auto polys = flatten(*this, true);
    double total = 0;
    for (auto& poly : polys)
        for (size_t i = 1; i < poly.size(); ++i)
            total += std::hypot(poly[i].x - poly[i - 1].x, poly[i].y - poly[i - 1].y);
    if (total <= 0)
        return result;
    // The fractions apply to the total length of every subpath together. `walked` carries over
    // from one subpath to the next. For a closed 10×10 square (total 40), trimming from 0.25 to
    // 0.5 keeps the second edge. Each subpath that reaches the window starts its own move, and the
    // result holds only straight lines.
    double a = from * total, b = to * total, walked = 0;
    for (auto& poly : polys) {
        bool drawing = false;
        for (size_t i = 1; i < poly.size(); ++i) {
            Point p = poly[i - 1], q = poly[i];
            double len = std::hypot(q.x - p.x, q.y - p.y);
            double s = walked, e = walked + len;
            walked = e;
            if (e < a || s > b || len <= 0)
                continue;
            // These are the fractions of this segment that fall inside the window [a, b]. They are
            // clamped so that segments only partly inside are cut at the window's edges.
            double t0 = std::max(0.0, (a - s) / len), t1 = std::min(1.0, (b - s) / len);
            Point p0 {p.x + (q.x - p.x) * t0, p.y + (q.y - p.y) * t0};
            Point p1 {p.x + (q.x - p.x) * t1, p.y + (q.y - p.y) * t1};
            if (!drawing) {
                result.moveTo(p0);
                drawing = true;
            }
            result.lineTo(p1);
        }
    }
    return result;
}

Rect Path::bounds() const
{
    if (m_points.empty())
        return {};
    // The bounds span every stored point, control points included. They always enclose the curves,
    // but may be larger than what is drawn.
    double x0 = m_points[0].x, y0 = m_points[0].y, x1 = x0, y1 = y0;
    for (auto& p : m_points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Path::contains(Point p) const
{
    // Uses the nonzero winding rule. Each polyline is treated as closed, through the modulo on the
    // last edge, whether or not the path closed it.
    int winding = 0;
    for (auto& poly : flatten(*this, true)) {
        if (poly.size() < 2)
            continue;
        for (size_t i = 0; i < poly.size(); ++i) {
            Point a = poly[i], b = poly[(i + 1) % poly.size()];
            if (a.y <= p.y) {
                // The sign of the cross product tells which side of edge a→b the point lies on. An
                // upward edge counts +1 when the point is left of it, and a downward edge counts
                // −1 when the point is right of it.
                if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0)
                    ++winding;
            } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

Path Shape::path(const Rect& r) const
{
    Path p;
    switch (kind) {
    case Kind::rectangle:
        p.addRect(r);
        break;
    case Kind::roundedRectangle:
        p.addRoundedRect(r, cornerRadius, continuous);
        break;
    case Kind::unevenRoundedRectangle:
        p.addUnevenRoundedRect(r, radii, continuous);
        break;
    case Kind::capsule:
        p.addCapsule(r);
        break;
    case Kind::circle: {
        // A circle takes the shorter side as its diameter and is centred in the rect.
        double d = std::min(r.width, r.height);
        p.addEllipse({r.midX() - d / 2, r.midY() - d / 2, d, d});
        break;
    }
    case Kind::ellipse:
        p.addEllipse(r);
        break;
    case Kind::custom:
        // The version that takes animatable numbers is used first. A custom shape with neither
        // function gives an empty path.
        if (customAt)
            p = customAt(r, animatableData);
        else if (custom)
            p = custom(r);
        break;
    }
    return p;
}

} // namespace irvo::ui
