#pragma once

#include "audio/AudioApp.h"
#include "mixer/MixerView.h" // the app row's output menu is the Mixer page's
#include "ui/View.h"

namespace irvo {

// The dashboard's per-app volume card: one row per app the mixer lists, or
// an empty state, under the mixer's last error when there is one. Reads the
// Mixer, the DeviceStore, the platform's Workspace (for icons) and, when
// present, the PanelState from the environment.
struct AppsModule : ui::Component {
    // Up to this many rows the list keeps its content height; from there on
    // it is capped at `maxListHeight` and scrolls.
    static constexpr size_t rowsBeforeScrolling = 5;
    static constexpr double maxListHeight = 320;
    static constexpr double scrollerLane = 10;

    bool operator==(const AppsModule&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// One app: icon (a click mutes), name, playing indicator, percentage, output
// menu, and the volume slider that reaches the boost limit.
struct MenuAppRow : ui::Component {
    explicit MenuAppRow(AudioApp app)
        : app(std::move(app))
    {
    }
    AudioApp app;

    // A drag within 0.03 of 100 % lands on exactly 100 %, so the stored
    // entry goes away instead of lingering at 99 or 101 %.
    static float snapped(float volume);

    bool operator==(const MenuAppRow&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
