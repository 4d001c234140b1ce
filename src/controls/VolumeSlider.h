#pragma once

#include "controls/LevelRange.h"
#include "ui/View.h"

#include <string>

namespace irvo {

// The system slider between two small symbols for the quiet and the loud end,
// as the device and display pages show levels.
struct VolumeSlider : ui::Component {
    VolumeSlider(ui::Binding<float> value, LevelRange range, std::string minSymbol, std::string maxSymbol)
        : value(std::move(value))
        , range(range)
        , minSymbol(std::move(minSymbol))
        , maxSymbol(std::move(maxSymbol))
    {
    }

    ui::Binding<float> value;
    LevelRange range;
    std::string minSymbol;
    std::string maxSymbol;

    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
