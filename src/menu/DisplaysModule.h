#pragma once

#include "displays/DisplayController.h"
#include "displays/ResolutionMenu.h"
#include "ui/View.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace irvo {

// The dashboard's card for external displays: per display its name,
// brightness and slider, and its resolution menu. Reads the
// DisplayController from the environment.
struct DisplaysModule : ui::Component {
    bool operator==(const DisplaysModule&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
