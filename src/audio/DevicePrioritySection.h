#pragma once

#include "audio/AudioScope.h"
#include "ui/View.h"

namespace irvo {

// The content of the "automatic switching" section of the Output and Input
// pages: the switch of the direction's preferred-device rules and, while it
// is on, the remembered devices in priority order with their block, move and
// remove buttons. It only reads the rules of the environment's `DeviceStore`
// and calls their editing operations; it keeps no state. Main thread only.
struct DevicePrioritySection : ui::Component {
    explicit DevicePrioritySection(AudioScope scope)
        : scope(scope)
    {
    }
    AudioScope scope;
    bool operator==(const DevicePrioritySection&) const = default;
    ui::View body(ui::Context& cx) const override;

    // The section itself, titled, with its footer while `switching` (the
    // rules are on): a form boxes it as one section of its own.
    static ui::View section(AudioScope scope, bool switching);
};

} // namespace irvo
