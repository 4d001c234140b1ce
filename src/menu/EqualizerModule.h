#pragma once

#include "ui/View.h"

#include <string>

namespace irvo {

class DeviceStore;
class Equalizer;

// The dashboard's one-line equaliser card: a switch, a preset menu, and a
// subtitle saying what shapes the default output's sound. Reads the
// Equalizer and the DeviceStore from the environment.
struct EqualizerModule : ui::Component {
    // The subtitle for the current default output device.
    static std::string subtitle(const Equalizer& equalizer, const DeviceStore& devices);

    bool operator==(const EqualizerModule&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
