/*
 * Draws the island as a black shape with rounded bottom corners, sized to the island and pinned to
 * the top of a panel-sized frame.
 */
#include "island/IslandOutline.h"

#include "island/NotchIsland.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

ui::View IslandOutline::body(ui::Context&) const
{
    const auto size = island->size();
    // A third of the height, up to 18 points: 30 gives 10, and 60 gives 18.
    const double radius = std::clamp(size.height / 3, 0.0, 18.0);
    return ui::UnevenRoundedRectangle({.bottomLeading = radius, .bottomTrailing = radius})
        .fill(ui::Color::black())
        .frame(std::max(0.0, size.width), std::max(0.0, size.height))
        .id("island")
        .frame(NotchIsland::panelWidth, NotchIsland::panelHeight, ui::Alignment::top());
}

} // namespace irvo
