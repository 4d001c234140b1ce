#pragma once

#include "ui/View.h"

#include <array>

namespace irvo {

class InputMeter;

// The microphone's level bars: a `WaveBarsView` in green fed by the input
// meter. They move while the meter runs and rest when muted or without a meter.
struct MicBars : ui::Component {
    MicBars(InputMeter* meter, bool muted, double height)
        : meter(meter)
        , muted(muted)
        , height(height)
    {
    }
    InputMeter* meter;
    bool muted;
    double height;

    // The bars' targets for a meter level (0 at -60 dBFS, 1 at 0 dBFS): at
    // rest up to 0.35, the middle bar full from 0.8.
    static std::array<double, 5> targets(float level);

    bool operator==(const MicBars&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
