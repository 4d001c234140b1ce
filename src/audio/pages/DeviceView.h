#pragma once

#include "audio/AudioScope.h"
#include "ui/View.h"

namespace irvo {

// The Output page (scope output) and the Input page (scope input): the devices
// of the direction with the system default selected, the current default's
// level, mute, balance, sample rate, ceiling, equaliser profile (output) or
// level test and microphone switch (input), the device priority section and,
// for output, the device for alert sounds. It keeps no state: it reads the
// environment's `DeviceStore`, `Mixer`, `Equalizer` and `InputMeter` and every
// control calls an operation of theirs. Main thread only.
struct DeviceView : ui::Component {
    explicit DeviceView(AudioScope scope)
        : scope(scope)
    {
    }
    AudioScope scope;
    bool operator==(const DeviceView&) const = default;
    ui::View body(ui::Context& cx) const override;

    // What the balance slider sends for a value: the centre when it is
    // within 0.03 of it, so the middle is easy to hit. Compared in double
    // precision, the slider's own, so that 0.53 stays 0.53.
    static float snappedBalance(double value);
    // A sample rate as the picker names it: "48 kHz", "88,2 kHz" in a locale
    // with a decimal comma.
    static std::string rateLabel(double rate, const std::string& locale);
};

} // namespace irvo
