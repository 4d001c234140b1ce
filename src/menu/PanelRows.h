#pragma once

#include "ui/View.h"

#include <functional>
#include <string>

namespace irvo {

// A full-width clickable row of the panel: its content in a row (spacing 8),
// lightly highlighted while the pointer is over it. The whole rectangle takes
// the click.
struct HoverRow : ui::Component {
    HoverRow(std::function<void()> action, ui::Children content)
        : action(std::move(action))
        , content(std::move(content))
    {
    }
    std::function<void()> action;
    ui::Children content;
    ui::State<bool> hovering {false};

    ui::View body(ui::Context& cx) const override;
};

// A round 26-pt symbol badge; white on the accent colour when selected.
struct DeviceBadge : ui::Component {
    DeviceBadge(std::string symbol, bool isSelected)
        : symbol(std::move(symbol))
        , isSelected(isSelected)
    {
    }
    std::string symbol;
    bool isSelected;

    bool operator==(const DeviceBadge&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
