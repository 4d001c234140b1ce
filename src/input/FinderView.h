#pragma once

#include "ui/Views.h"

namespace irvo {

// The settings page of the Finder tweaks: their three switches and, without
// the Accessibility permission the keyboard tap needs, a notice with a button
// that asks for it (the switches are dimmed meanwhile). Reads the
// `FinderCutPaste` and `Permissions` environment objects.
struct FinderView : ui::Component {
    bool operator==(const FinderView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
