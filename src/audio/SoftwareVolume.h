#pragma once

#include <optional>
#include <string>

namespace irvo {

// The level an output device without a settable hardware volume (HDMI,
// DisplayPort) gets in software, 0...1, and whether it is muted there.
struct SoftwareVolume {
    float volume = 1.0f;
    bool muted = false;

    bool operator==(const SoftwareVolume&) const = default;
};

// The software-volume side of the mixer, as the audio pages and the default
// output volume use it. The mixer implements it; the audio library sits below
// the mixer's and so knows it only through this interface. Main loop only.
class SoftwareVolumeControl {
public:
    virtual ~SoftwareVolumeControl() = default;

    // Whether the mixer drives that output's level in software: true when the
    // device is a listed output without a settable main volume.
    virtual bool usesSoftwareVolume(const std::string& uid) const = 0;
    // The stored software volume of that device, if any.
    virtual std::optional<SoftwareVolume> softwareVolume(const std::string& uid) const = 0;
    // Stores it (capped by the device's volume ceiling), saves it and applies
    // it to the audio path. A non-finite volume is ignored.
    virtual void setSoftwareVolume(SoftwareVolume volume, const std::string& uid) = 0;
};

} // namespace irvo
