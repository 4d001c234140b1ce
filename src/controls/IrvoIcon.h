#pragma once

#include "ui/View.h"

#include <array>

namespace irvo {

// The app's logo: six white bars of a sound wave on a dark rounded tile.
struct IrvoIcon : ui::Component {
    explicit IrvoIcon(double size)
        : size(size)
    {
    }
    double size;

    bool operator==(const IrvoIcon&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The logo's six bars alone, in the primary colour; the tallest fills `height`.
struct IrvoWave : ui::Component {
    explicit IrvoWave(double height)
        : height(height)
    {
    }
    double height;

    bool operator==(const IrvoWave&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
