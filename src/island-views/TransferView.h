#pragma once

#include "island/NotchIsland.h"
#include "ui/View.h"

#include <optional>
#include <string>

namespace irvo {

// The expanded transfer: its icon and file name, the percentage (a spinner
// while unknown) and a progress bar. Nothing without a transfer.
struct TransferView : ui::Component {
    explicit TransferView(NotchIsland& island)
        : island(&island)
    {
    }
    NotchIsland* island;

    static constexpr double barHeight = 5;
    // The fraction as a whole percentage in the locale's own format ("%40", "40%").
    static std::string percent(double fraction, const std::string& locale);

    bool operator==(const TransferView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
