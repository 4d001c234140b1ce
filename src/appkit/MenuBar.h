#pragma once

// The menu bar's fixed geometry, shared by the status bar (which places the
// app's status items) and the compositor (which draws the bar, the system's
// items and the clock).

#include "base/Clock.h"

#include <string>
#include <vector>

namespace irvo::ui::menubar {

// The system's part at the right end of the menu bar: the Wi-Fi and Control
// Centre icons and the clock, from the right edge inwards.
constexpr double rightMargin = 10;
constexpr double clockWidth = 124;
constexpr double systemIconWidth = 32;
constexpr int systemIconCount = 2;
constexpr double systemAreaWidth = rightMargin + clockWidth + systemIconCount * systemIconWidth;
// Space between the app's status items and the system's part.
constexpr double statusItemGap = 4;
// The width a status item takes around an image, and around a title.
constexpr double imageItemWidth = 30;
constexpr double titlePadding = 8;

// The clock as the menu bar shows it ("Paz 12 Oca 14:05"), in the first
// preferred language's words (Turkish, Spanish, else English), local time.
std::string clockText(base::Date now, const std::vector<std::string>& preferredLanguages);

} // namespace irvo::ui::menubar
