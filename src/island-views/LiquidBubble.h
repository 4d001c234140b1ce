#pragma once

#include "island/NotchIsland.h"
#include "ui/View.h"

#include <functional>
#include <vector>

namespace irvo {

// A second live activity as a small round bubble beside the island's right
// edge. As `split` goes from 0 to 1 it pours out of the island like a drop
// and, going back, flows into it: a blurred, thresholded layer melts the two
// shapes together while they are close. `split` may overshoot either way.
struct LiquidBubble : ui::Component {
    LiquidBubble(
        NotchIsland& island, NotchIsland::Live live, double split, double edge, double radius, double diameter,
        std::function<void()> onTap, double overlap = 30)
        : island(&island)
        , live(std::move(live))
        , split(split)
        , edge(edge)
        , radius(radius)
        , diameter(diameter)
        , onTap(std::move(onTap))
        , overlap(overlap)
    {
    }
    NotchIsland* island;
    NotchIsland::Live live;
    double split; // 0 merged, 1 split off
    double edge; // half the island's width
    double radius; // the island's bottom corner radius
    double diameter;
    std::function<void()> onTap;
    double overlap; // how far the drawing reaches into the island

    // The layout as numbers (x in the container, whose x = overlap is the
    // island's right edge).
    double containerWidth() const { return overlap + 4 + diameter + 10; }
    double containerOffset() const { return containerWidth() / 2 + edge - overlap; }
    double bubbleX() const { return (overlap - diameter) + split * (diameter + 4); }
    double blur() const;
    double bubbleScale() const { return 0.4 + 0.6 * split; }
    double bubbleOpacity() const;

    // The split and the island's edge and corner move under an animation:
    // the liquid pours out frame by frame.
    std::vector<double> animatableData() const { return {split, edge, radius}; }
    void setAnimatableData(const std::vector<double>& values)
    {
        if (values.size() == 3) {
            split = values[0];
            edge = values[1];
            radius = values[2];
        }
    }

    ui::View body(ui::Context& cx) const override;
};

// The picture inside the bubble: a black disc with the activity's sign.
struct Bubble : ui::Component {
    Bubble(NotchIsland& island, NotchIsland::Live live)
        : island(&island)
        , live(std::move(live))
    {
    }
    NotchIsland* island;
    NotchIsland::Live live;

    // The timer ring's fraction at `now`: what remains of the countdown,
    // over its total of at least one second; 0 without a countdown.
    static double timerFraction(const std::optional<NotchIsland::Countdown>& countdown, base::Date now);

    bool operator==(const Bubble&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
