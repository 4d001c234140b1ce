#pragma once

#include "ui/Color.h"

#include <string>

namespace irvo {

// The island's shared colours.
struct IslandColor {
    static const ui::Color& green();
    static const ui::Color& orange();
    static const ui::Color& blue();
    static const ui::Color& secondary(); // white at 60 %
};

// A duration as the island shows it: "m:ss" under an hour, else "h:mm:ss";
// seconds are rounded up, and a negative duration reads "0:00".
std::string clock(double seconds);

} // namespace irvo
