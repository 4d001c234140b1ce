/*
 * Computes gradient stops for a level fill that can pass 100 %. It walks the fixed colour points
 * in level order and places each at its point position divided by the fill length. Where the fill
 * ends before a point, it closes with a colour blended by how far the fill got.
 */
#include "controls/BoostStyle.h"

#include <algorithm>
#include <array>
#include <optional>

namespace irvo::BoostStyle {

namespace {
    struct ColorPoint {
        float level;
        std::optional<ui::Color> color; // none: the base colour
    };

    // The function-local static is built once, on first use; the levels must stay in ascending
    // order for the walk to work.
    const std::array<ColorPoint, 4>& colorPoints()
    {
        static const std::array<ColorPoint, 4> points {{
            {1.0f, std::nullopt},
            {1.2f, ui::Color::orange()},
            {1.5f, ui::Color::orange()},
            {1.7f, ui::Color::red()},
        }};
        return points;
    }

    ui::Color blend(const ui::Color& from, const ui::Color& to, double fraction)
    {
        if (fraction <= 0)
            return from;
        if (fraction >= 1)
            return to;
        return from.mix(to, fraction);
    }
}

std::vector<ui::GradientStop>
fillStops(const ui::Color& base, float maximum, double fillLength, const std::function<double(float)>& position)
{
    // A top of 1.001 or less, or a non-positive or NaN length, gives a flat base fill: two
    // base-coloured stops.
    if (maximum <= 1.001f || !(fillLength > 0))
        return {{base, 0}, {base, 1}};
    std::vector<ui::GradientStop> stops {{base, 0}};
    ui::Color previousColor = base;
    double previousPosition = 0;
    for (const auto& point : colorPoints()) {
        const double p = position(point.level);
        const ui::Color c = point.color.value_or(base);
        if (fillLength <= p) {
            // Example: the previous point is at 40 pt, this one is at 60 pt, and the fill is 50 pt
            // long, so s = 0.5 and the last stop, at offset 1, is half way between the two
            // colours. If two points share a position, s is 1.
            double s = p > previousPosition ? (fillLength - previousPosition) / (p - previousPosition) : 1;
            stops.push_back({blend(previousColor, c, std::clamp(s, 0.0, 1.0)), 1});
            return stops;
        }
        // A point before the fill's start is clamped to offset 0.
        stops.push_back({c, std::max(p, 0.0) / fillLength});
        previousColor = c;
        previousPosition = p;
    }
    // A fill running past the last point (170 %) stays in that point's colour to its end.
    stops.push_back({previousColor, 1});
    return stops;
}

} // namespace irvo::BoostStyle
