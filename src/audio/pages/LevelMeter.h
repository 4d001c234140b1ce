#pragma once

#include "ui/View.h"

namespace irvo {

// A row of `segments` lit segments for the microphone test: green, then yellow
// above 65 % and red above 85 %; the segments below `level` are lit and, while
// active, the one at `peak` is marked. Dimmed to half while inactive.
struct LevelMeter : ui::Component {
    LevelMeter(float level, float peak, bool isActive, int segments)
        : level(level)
        , peak(peak)
        , isActive(isActive)
        , segments(segments < 0 ? 0 : segments)
    {
    }
    float level;
    float peak;
    bool isActive;
    int segments;
    bool operator==(const LevelMeter&) const = default;
    ui::View body(ui::Context& cx) const override;

    // The opacity of segment i: 1 when lit, 0.8 for the peak mark, else 0.15.
    double segmentOpacity(int i) const;
};

} // namespace irvo
