#include "onboarding/HelloScript.h"

#include <algorithm>
#include <array>

namespace irvo {

namespace hello_script_detail {

    using ui::Point;

    constexpr Point start {14, 140};
    // Where each curve ends, letter by letter.
    constexpr std::array<Point, HelloScript::segmentCount> ends {{
        {66, 46},   {48, 40},   {36, 150}, // h, the loop of the ascender
        {70, 106},  {82, 138},  {100, 150}, // h, the arch
        {128, 116}, {110, 114}, {124, 152}, {152, 140}, // e
        {186, 44},  {168, 46},  {170, 146}, {194, 142}, // first l
        {226, 44},  {208, 46},  {210, 146}, {236, 140}, // second l
        {262, 108}, {280, 136}, {248, 142}, {266, 112}, {306, 106}, // o and the closing flourish
    }};
    // The first two curves are drawn with these control points; the others
    // follow from smooth tangents through the end points.
    constexpr std::array<std::array<Point, 2>, 2> givenControls {{
        {{{36, 122}, {64, 76}}},
        {{{68, 22}, {52, 20}}},
    }};

    Point clampToBox(Point p)
    {
        const ui::Rect& box = HelloScript::designBox;
        return {std::clamp(p.x, box.x, box.x + box.width), std::clamp(p.y, box.y, box.y + box.height)};
    }

    ui::Path build()
    {
        // Knots 0 … 23: the start, then the end of each curve.
        std::array<Point, HelloScript::segmentCount + 1> knots;
        knots[0] = start;
        std::copy(ends.begin(), ends.end(), knots.begin() + 1);
        // Tangents (per unit of a curve's parameter): Catmull-Rom through the
        // knots, except where the given curves fix them.
        std::array<Point, HelloScript::segmentCount + 1> tangents;
        for (size_t i = 0; i < knots.size(); ++i) {
            const Point& before = knots[i == 0 ? 0 : i - 1];
            const Point& after = knots[std::min(i + 1, knots.size() - 1)];
            const double f = (i == 0 || i + 1 == knots.size()) ? 1.0 : 0.5;
            tangents[i] = {(after.x - before.x) * f, (after.y - before.y) * f};
        }
        // The second curve ends at knot 2 arriving along its second control.
        const Point& c = givenControls[1][1];
        tangents[2] = {3 * (knots[2].x - c.x), 3 * (knots[2].y - c.y)};

        ui::Path path;
        path.moveTo(start);
        for (size_t s = 0; s < ends.size(); ++s) {
            if (s < givenControls.size()) {
                path.curveTo(ends[s], givenControls[s][0], givenControls[s][1]);
                continue;
            }
            const Point& a = knots[s];
            const Point& b = knots[s + 1];
            const Point c1 = clampToBox({a.x + tangents[s].x / 3, a.y + tangents[s].y / 3});
            const Point c2 = clampToBox({b.x - tangents[s + 1].x / 3, b.y - tangents[s + 1].y / 3});
            path.curveTo(b, c1, c2);
        }
        return path;
    }

} // namespace hello_script_detail

const ui::Path& HelloScript::designPath()
{
    static const ui::Path shape = hello_script_detail::build();
    return shape;
}

double HelloScript::fitScale(const ui::Rect& rect)
{
    return std::min(rect.height / designBox.height, rect.width / (designBox.width * widthStretch));
}

ui::Path HelloScript::path(const ui::Rect& rect)
{
    const double s = fitScale(rect);
    const ui::Point centre {designBox.x + designBox.width / 2, designBox.y + designBox.height / 2};
    const ui::Point target {rect.x + rect.width / 2, rect.y + rect.height / 2};
    return designPath().translated(-centre.x, -centre.y).scaled(widthStretch * s, s).translated(target.x, target.y);
}

} // namespace irvo
