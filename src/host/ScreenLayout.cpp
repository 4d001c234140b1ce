/*
 * Lays the chosen screens out in one row. row() gathers them, converts them to top-left global
 * frames, sorts them by x and sums their size. fittingScale() picks window pixels per point. fit()
 * centres the row and places each screen at whole-pixel offsets. toGlobal() inverts that placement
 * for a window pixel, using the layout's own scale and placements.
 */
#include "host/ScreenLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace irvo::host {

using namespace irvo::platform;

namespace {
    struct Row {
        std::vector<std::pair<uint32_t, Rect>> screens; // left to right, top-left global frames
        double width = 0, height = 0; // in points, without the gaps
    };

    Row row(const std::vector<ScreenInfo>& screens, std::optional<uint32_t> only)
    {
        // When `only` names no listed screen, `present` is false and every screen is kept.
        const bool present = only
            && std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) { return s.number == *only; });
        Row r;
        for (const auto& s : screens)
            if (!present || s.number == *only)
                r.screens.emplace_back(s.number, toTopLeft(s.frame, screens));
        // A stable sort leaves screens with equal x in the order the list gave them.
        std::stable_sort(
            r.screens.begin(), r.screens.end(), [](const auto& a, const auto& b) { return a.second.x < b.second.x; });
        for (const auto& [number, frame] : r.screens) {
            r.width += frame.width;
            r.height = std::max(r.height, frame.height);
        }
        return r;
    }

    double fittingScale(const Row& r, Size window, double gap, const ScreenLayout::View& view)
    {
        if (view.scale)
            return *view.scale;
        if (r.screens.empty())
            return 1;
        // Example: screens 1440×900 and 1920×1080 points, window 1700×700, gap 8: sx = 1692/3360 ≈
        // 0.504 and sy = 700/1080 ≈ 0.648, so the scale is ≈ 0.504.
        const double gaps = gap * double(r.screens.size() - 1);
        const double sx = (window.width - gaps) / r.width;
        const double sy = window.height / r.height;
        // A lone screen is held at readableScale or more and may overflow the window; a row may
        // shrink to 0.05. Neither is ever drawn above 1:1.
        const double lowest = r.screens.size() == 1 ? ScreenLayout::readableScale : 0.05;
        return std::clamp(std::min(sx, sy), lowest, 1.0);
    }
}

ScreenLayout ScreenLayout::fit(const std::vector<ScreenInfo>& screens, Size window, double gap, View view)
{
    ScreenLayout layout;
    const Row r = row(screens, view.only);
    layout.scale = fittingScale(r, window, gap, view);
    const double rowWidth = r.width * layout.scale + gap * double(r.screens.empty() ? 0 : r.screens.size() - 1);
    // Floored to a whole pixel, and pinned at 0 when the row is wider than the window, so an
    // oversized view shows its top-left part.
    double x = std::max(0.0, std::floor((window.width - rowWidth) / 2));
    const double y = std::max(0.0, std::floor((window.height - r.height * layout.scale) / 2));
    for (const auto& [number, frame] : r.screens) {
        // Each size is rounded on its own, and x advances by the rounded width, so the placed row
        // can differ by a pixel or so from rowWidth.
        Rect in(x, y, std::round(frame.width * layout.scale), std::round(frame.height * layout.scale));
        layout.placements.push_back({number, frame, in});
        x += in.width + gap;
    }
    return layout;
}

Size ScreenLayout::preferredWindowSize(const std::vector<ScreenInfo>& screens, Size available, double gap, View view)
{
    const Row r = row(screens, view.only);
    if (r.screens.empty())
        return {std::min(available.width, 800.0), std::min(available.height, 600.0)};
    const double scale = fittingScale(r, available, gap, view);
    return {
        std::min(available.width, std::ceil(r.width * scale + gap * double(r.screens.size() - 1))),
        std::min(available.height, std::ceil(r.height * scale))};
}

std::optional<Point> ScreenLayout::toGlobal(Point p) const
{
    const Placement* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& place : placements) {
        const Rect& r = place.inWindow;
        // dx is 0 inside the rect; otherwise it is the distance to its nearest column, whose last
        // one is maxX − 1. The strict < below lets the first of equally near placements win.
        const double dx = std::max({r.minX() - p.x, 0.0, p.x - (r.maxX() - 1)});
        const double dy = std::max({r.minY() - p.y, 0.0, p.y - (r.maxY() - 1)});
        const double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = &place;
        }
    }
    if (!best)
        return std::nullopt;
    const Rect& r = best->inWindow;
    const Point local {
        std::clamp(p.x, r.minX(), r.maxX() - 1) - r.minX(), std::clamp(p.y, r.minY(), r.maxY() - 1) - r.minY()};
    // Scaled back to points, kept inside the screen (its far edges are open).
    const Rect& g = best->global;
    return Point {std::min(g.x + local.x / scale, g.maxX() - 1), std::min(g.y + local.y / scale, g.maxY() - 1)};
}

} // namespace irvo::host
