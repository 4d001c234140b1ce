#pragma once

#include "island/MacBattery.h"
#include "ui/Color.h"
#include "ui/State.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace irvo {

// The Battery settings page: a gauge with the charge and a status line, the
// battery's health and the power source, read from a `MacBattery` of the
// page's own. It updates every 5 s while it is on screen and not at all
// while hidden. A Mac without a battery gets a short note instead.
struct BatteryView : ui::Component {
    // Made, and read once, when the page is first built.
    ui::State<std::shared_ptr<MacBattery>> battery {nullptr};

    // One bar of the health section.
    struct Meter {
        std::string title; // localized
        double value = 0; // the bar's fill, clamped to 0…1 when drawn
        std::string text;
        ui::Color color;
        bool operator==(const Meter&) const = default;
    };

    // The one-line status under the charge.
    static std::string status(const MacBattery::Info& info);
    // "45 dk", "2 sa 5 dk", "2 sa", in the interface language.
    static std::string duration(int minutes);
    // The maximum capacity against the design capacity, when both are known.
    static std::optional<Meter> capacityMeter(const MacBattery::Info& info);
    // The charge cycles against the design count, when the cycles are known.
    static std::optional<Meter> cycleMeter(const MacBattery::Info& info);
    // The gauge's fill: green while charging, red at 20 % or less.
    static ui::Color gaugeFill(int percent, bool isCharging);

    bool operator==(const BatteryView&) const { return true; }
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
