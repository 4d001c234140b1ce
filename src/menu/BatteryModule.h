#pragma once

#include "ui/View.h"

#include <string>

namespace irvo {

// The dashboard's card of Bluetooth audio devices with the battery level of
// each of their parts (left, right, case, or the whole device). Display only;
// needs the HeadphoneBattery as an environment object.
// A device whose name and levels do not fit on one line shows its levels on
// a second line, so that the name shows whole.
struct BatteryModule : ui::Component {
    bool operator==(const BatteryModule&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The battery symbol for a level, and whether it is drawn in red (20 % and below).
struct BatteryGlyph {
    std::string symbol;
    bool isLow = false;
    bool operator==(const BatteryGlyph&) const = default;
};
BatteryGlyph batteryGlyph(int percent);

} // namespace irvo
