#pragma once

#include "ui/View.h"

namespace irvo {

// The island's pill-button style: the label shrinks to 88 % while pressed,
// springing between the two sizes.
struct PressScale {
    static constexpr double pressedScale = 0.88;
    static ui::View makeBody(ui::View label, bool isPressed);
    // For `.buttonStyle(...)`.
    static ui::ButtonStyleBody style() { return &PressScale::makeBody; }
};

} // namespace irvo
