#include "audio/DefaultOutputVolume.h"

#include "audio/DeviceStore.h"

#include <cmath>

namespace irvo {

namespace {
    // The default output's UID when the mixer drives its level in software.
    std::optional<std::string> softwareOutput(const DeviceStore& devices, const SoftwareVolumeControl& mixer)
    {
        auto device = devices.defaultOutputDevice();
        if (device && mixer.usesSoftwareVolume(device->uid))
            return device->uid;
        return std::nullopt;
    }
}

void DefaultOutputVolume::setVolume(float volume)
{
    // A NaN would reach the hardware or a tap's gain and stay there.
    if (!std::isfinite(volume))
        return;
    if (auto uid = softwareOutput(devices, mixer))
        mixer.setSoftwareVolume(SoftwareVolume {volume, false}, *uid);
    else
        devices.setVolume(volume, AudioScope::output);
}

void DefaultOutputVolume::toggleMute()
{
    if (auto uid = softwareOutput(devices, mixer)) {
        auto current = mixer.softwareVolume(*uid);
        auto toggled = current ? SoftwareVolume {current->volume, !current->muted} : SoftwareVolume {1.0f, true};
        mixer.setSoftwareVolume(toggled, *uid);
    } else {
        devices.setMuted(!devices.output.peek().muted, AudioScope::output);
    }
}

} // namespace irvo
