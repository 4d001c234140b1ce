#pragma once

#include "audio/SoftwareVolume.h"

namespace irvo {

class DeviceStore;

// The one way to set the default output's volume and toggle its mute: in the
// device's hardware when it has a settable volume, else through the mixer's
// software volume. Holds no state of its own; made where it is used, over a
// device store and the mixer built on that store. Main loop only.
struct DefaultOutputVolume {
    DeviceStore& devices;
    SoftwareVolumeControl& mixer;

    // 0...1 from the sliders. In software it always unmutes; in hardware the
    // device's ceiling applies. A non-finite volume is ignored.
    void setVolume(float volume);
    void toggleMute();
};

} // namespace irvo
