#pragma once

#include "base/Clock.h"
#include "ui/View.h"

#include <functional>
#include <optional>
#include <string>

namespace irvo {

class KeepAwake;

// A tile of the quick toggles: a round icon button and a body button with a
// title, a subtitle and an optional trailing symbol. `tint` marks it "on".
struct QuickTile : ui::Component {
    std::string symbol;
    std::string title;
    std::string subtitle;
    std::optional<ui::Color> tint;
    std::optional<std::string> accessory;
    std::function<void()> onIcon;
    std::function<void()> onBody;
    ui::State<bool> hovering {false};
    ui::State<bool> hoveringIcon {false};

    ui::View body(ui::Context& cx) const override;
};

// The dashboard's row of two tiles, microphones and keep-awake, and the
// keep-awake durations card that folds out below them. Reads the DeviceStore
// and the KeepAwake model from the environment.
struct QuickTogglesModule : ui::Component {
    ui::State<bool> showDurations {false};

    // The keep-awake tile's subtitle: "Kapalı", "Süresiz", or the end time.
    static std::string awakeSubtitle(const KeepAwake& keepAwake, bool uses24HourTime);
    // A time of day in the region's short style, without the date.
    static std::string shortTime(base::Date date, bool uses24HourTime);

    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
