#pragma once

#include "ui/View.h"

#include <string>

namespace irvo {

// The feature tour of a first run: four tilted glass cards, each a live
// miniature of a feature, above the title. The cards read no model: every
// motion is a function of the frame's date alone. Main thread only.
struct ReadyStep : ui::Component {
    bool operator==(const ReadyStep&) const = default;
    ui::View body(ui::Context& cx) const override;

    // The motions, for reference time `t` in seconds.
    // The volume card's level of row `i` (0.10 to 0.80).
    static double volumeLevel(int i, double t);
    // The equaliser card's bar `i` height in points (22 to 60).
    static double equalizerBarHeight(int i, double t);
    // The scroll card's dots' vertical offset, and the arrow it shows.
    static double scrollDotsOffset(double t);
    static std::string scrollArrow(double t);
    // The windows card's front window (0 blue, 1 purple, 2 pink) and how far
    // back window `i` sits behind it (0 front, 2 back).
    static int frontWindow(double t);
    static int windowDepth(int i, int front);
};

} // namespace irvo
