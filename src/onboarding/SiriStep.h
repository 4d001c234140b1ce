#pragma once

#include "ui/View.h"

namespace irvo {

class NotchIsland;

// The onboarding page that introduces Siri in the notch: the orb over its
// glow, the title and the one switch, bound to the island's own setting.
// Main thread only.
struct SiriStep : ui::Component {
    bool operator==(const SiriStep&) const = default;
    ui::View body(ui::Context& cx) const override;

    static constexpr double glowOn = 0.55;
    static constexpr double glowOff = 0.12;
};

// A two-way binding to `NotchIsland.showsSiri`: a write stores the setting
// and starts or stops the island's Siri watching.
ui::Binding<bool> showsSiriBinding(NotchIsland& island);

} // namespace irvo
