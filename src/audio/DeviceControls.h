#pragma once

#include <optional>
#include <vector>

namespace irvo {

// One device's controls in one direction: volume, mute and balance with
// whether each can be set, and the nominal sample rate with the selectable ones.
struct DeviceControls {
    std::optional<float> volume; // 0...1
    bool canSetVolume = false;
    bool muted = false;
    bool canMute = false;
    std::optional<float> balance; // 0 left, 0.5 centre, 1 right
    bool canSetBalance = false;
    double sampleRate = 0; // Hz; 0 when unreadable
    std::vector<double> sampleRates; // ascending, without duplicates

    static const DeviceControls empty;

    bool operator==(const DeviceControls&) const = default;
};

inline const DeviceControls DeviceControls::empty {};

} // namespace irvo
