#pragma once

#include "ui/Views.h"

namespace irvo {

// The settings page of the external displays: per display a brightness
// slider with the way it is controlled (DDC/CI or software dimming) and a
// resolution menu, and the switch that gives the brightness keys to the
// display under the pointer, with a notice while the Accessibility permission
// they need is missing. Refreshes the displays each time it is shown. Reads
// the `DisplayController` and `Permissions` environment objects.
struct DisplaysView : ui::Component {
    bool operator==(const DisplaysView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
