#pragma once

#include "island/NotchIsland.h"
#include "ui/State.h"
#include "ui/View.h"

#include <optional>
#include <string>
#include <vector>

namespace irvo {

using HeadphoneLevels = std::vector<island::HeadphoneBatteryLevel>;

// The island's banner while its mode is a banner: one layout per kind. A tap
// anywhere on it is the island's `tapBanner`; an alarm ends only with its
// own button.
struct BannerView : ui::Component {
    BannerView(NotchIsland& island, NotchIsland::Banner banner)
        : island(&island)
        , banner(std::move(banner))
    {
    }
    NotchIsland* island;
    NotchIsland::Banner banner;

    bool operator==(const BannerView&) const = default;
    ui::View body(ui::Context& cx) const override;
    ui::View content() const;
};

// The percent text of a whole percent, in the current language ("%55").
std::string islandPercent(int percent);
// A battery ring's colour: red at 20 % and below, green above.
ui::Color batteryColor(int percent);

// Connected headphones while the pointer is away: their symbol left of the
// notch, one ring of the average of the buds (the case left out) right of it.
struct AirPodsCompact : ui::Component {
    AirPodsCompact(platform::Size notch, std::string symbol, HeadphoneLevels levels)
        : notch(notch)
        , symbol(std::move(symbol))
        , levels(std::move(levels))
    {
    }
    platform::Size notch;
    std::string symbol;
    HeadphoneLevels levels;

    // The buds' average, rounded toward zero; none when only the case reports.
    static std::optional<int> average(const HeadphoneLevels& levels);

    bool operator==(const AirPodsCompact&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// Connected headphones while the pointer hovers: a pill with their name and
// one ring per battery, filling from empty when the pill appears.
struct AirPodsPill : ui::Component {
    AirPodsPill(platform::Size notch, std::string name, std::string symbol, HeadphoneLevels levels)
        : notch(notch)
        , name(std::move(name))
        , symbol(std::move(symbol))
        , levels(std::move(levels))
    {
    }
    platform::Size notch;
    std::string name;
    std::string symbol;
    HeadphoneLevels levels;
    ui::State<bool> appeared {false};

    bool operator==(const AirPodsPill&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The charging banner's small battery: a green fill in an outline, at every level.
struct BatteryBar : ui::Component {
    explicit BatteryBar(int percent)
        : percent(percent)
    {
    }
    int percent;

    static constexpr double maxFill = 20;
    static constexpr double minFill = 2;
    static double fillWidth(int percent);

    bool operator==(const BatteryBar&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
