#pragma once

#include "audio/AudioScope.h"
#include "audio/DeviceControls.h"
#include "platform/AudioHardware.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace irvo {

// One audio device as the app lists it. An output device has output channels,
// an input device input channels; one device can be both.
struct AudioDevice {
    platform::AudioObjectID id = 0;
    std::string uid;
    std::string name; // "Adsız Aygıt" (localised) when unreadable
    uint32_t transportType = 0; // four-character code; 0 when unreadable
    int outputChannels = 0;
    int inputChannels = 0;

    bool operator==(const AudioDevice&) const = default;

    // Every device the system lists, in its order, without the app's own
    // private aggregate devices ("app.irvo.aggregate." UIDs). Devices without
    // a readable UID are left out.
    static std::vector<AudioDevice> all(platform::AudioHardware& hardware);
    // The controls of `device` in `scope`; `DeviceControls::empty` for device 0.
    static DeviceControls controls(platform::AudioHardware& hardware, platform::AudioObjectID device, AudioScope scope);

    // The system symbol that pictures the device in `scope`.
    std::string symbolName(AudioScope scope) const;
    // The localised name of the transport ("Dahili", "Bluetooth", "HDMI", …).
    std::string transportLabel() const;
};

// The UID prefix of the private aggregate devices the app's taps create.
inline constexpr const char* privateAggregateUIDPrefix = "app.irvo.aggregate.";

} // namespace irvo

template <> struct std::hash<irvo::AudioDevice> {
    size_t operator()(const irvo::AudioDevice& device) const noexcept;
};
