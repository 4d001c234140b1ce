/*
 * Draws the island's outline as a path and wraps it in a ui::Shape. Two concave ears join the top
 * edge to a body that is inset by `flare` on each side, and the body has rounded bottom corners.
 * Flare and radius are passed as animatable data, so a change between looks is rebuilt at each
 * interpolated pair.
 */
#include "island-views/IslandShape.h"

#include <algorithm>

namespace irvo {

ui::Path IslandShape::path(const ui::Rect& rect) const
{
    const double f = flare;
    const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
    // The corner radius is capped by half the height and half the body's width. For width 200,
    // height 40, flare 8 and radius 28, r is min(20, 28, 92) = 20. For width 10 and flare 8, (10 -
    // 16) / 2 is negative, so r becomes 0; a NaN also fails `r > 0` and becomes 0.
    double r = std::min({rect.height / 2, radius, (rect.width - 2 * f) / 2});
    if (!(r > 0))
        r = 0;
    ui::Path p;
    p.moveTo({minX, minY});
    // The left ear curves from the rect's top-left corner to the body's left side, at x = minX + f
    // and y = minY + f.
    p.quadTo({minX + f, minY + f}, {minX + f, minY});
    p.lineTo({minX + f, maxY - r});
    p.quadTo({minX + f + r, maxY}, {minX + f, maxY});
    p.lineTo({maxX - f - r, maxY});
    p.quadTo({maxX - f, maxY - r}, {maxX - f, maxY});
    p.lineTo({maxX - f, minY + f});
    p.quadTo({maxX, minY}, {maxX - f, minY});
    p.close();
    return p;
}

ui::Shape IslandShape::shape() const
{
    ui::Shape s;
    s.kind = ui::Shape::Kind::custom;
    s.custom = [outline = *this](const ui::Rect& r) { return outline.path(r); };
    // The flare and the corner radius move between outlines.
    s.animatableData = {flare, radius};
    s.customAt = [](const ui::Rect& r, const std::vector<double>& data) {
        // The interpolated values are rebuilt into a fresh outline. `at` throws if fewer than two
        // values arrive.
        return IslandShape {data.at(0), data.at(1)}.path(r);
    };
    return s;
}

} // namespace irvo
