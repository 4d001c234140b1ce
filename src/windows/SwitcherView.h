#pragma once

#include "ui/View.h"

namespace irvo {

class SwitcherModel;

// The window switcher panel's content: a search row while a filter is typed
// and the grid of window cards. Hover selects a card once the pointer has
// moved away from where it was when the panel opened; a click picks it.
// Reads the platform and the `WindowCatalog` from the environment.
struct SwitcherView : ui::Component {
    explicit SwitcherView(SwitcherModel& model)
        : model(&model)
    {
    }
    SwitcherModel* model;

    ui::View body(ui::Context& cx) const override;

    // Within this distance of `openedAt` the pointer is taken as not moved.
    static constexpr double restingDistance = 4;
};

} // namespace irvo
