#pragma once

#include "ui/View.h"

#include <string>

namespace irvo {

// The dashboard's first card: the default output's volume (in hardware, or in
// software for devices without a settable volume), a double click on the
// slider to mute, and the other output devices one click away. Reads the
// DeviceStore and the Mixer from the environment.
struct OutputModule : ui::Component {
    ui::State<bool> showDevices {false};

    // The slider's speaker symbol for a level and mute state.
    static std::string speakerSymbol(float level, bool muted);

    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
