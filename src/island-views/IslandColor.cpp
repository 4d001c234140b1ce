/*
 * Holds the island's palette as function-local statics that are built on first use and returned by
 * reference. Also formats durations for the island's timers.
 */
#include "island-views/IslandColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace irvo {

const ui::Color& IslandColor::green()
{
    static const ui::Color c(0.2, 0.84, 0.29, 1);
    return c;
}
const ui::Color& IslandColor::orange()
{
    static const ui::Color c(1, 0.62, 0.04, 1);
    return c;
}
const ui::Color& IslandColor::blue()
{
    static const ui::Color c(0.04, 0.52, 1, 1);
    return c;
}
const ui::Color& IslandColor::secondary()
{
    static const ui::Color c = ui::Color::white(1, 0.6);
    return c;
}

std::string clock(double seconds)
{
    // Clamped first, so that a huge or non-finite input cannot overflow.
    double up = std::isnan(seconds) ? 0 : std::ceil(std::clamp(seconds, -1e12, 1e12));
    // NaN becomes 0, and ceil rounds up: 59.2 s becomes 60 and reads 1:00.
    auto n = static_cast<long long>(up);
    long long s = std::max(n, 0LL);
    char text[48];
    // The branch tests n, not s, so any negative duration takes the short form with s at 0. For
    // example, 3725 s takes the long form: 1:02:05.
    if (n < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

} // namespace irvo
