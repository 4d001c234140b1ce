#pragma once

#include "ui/View.h"

namespace irvo {

// The page of an update that brings the island: the showcase, the "new in"
// badge, the title and the Siri switch, bound to the island's own setting.
// Main thread only.
struct WhatsNewStep : ui::Component {
    bool operator==(const WhatsNewStep&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
