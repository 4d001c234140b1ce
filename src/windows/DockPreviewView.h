#pragma once

#include "ui/View.h"

namespace irvo {

class DockPreviewModel;

// The Dock preview panel's content: the app's name over a grid of its window
// cards (at most five columns). Hover marks a card and reports it, leaving
// the marked card clears the mark; a click picks the window. Reads the
// platform and the `WindowCatalog` from the environment.
struct DockPreviewView : ui::Component {
    explicit DockPreviewView(DockPreviewModel& model)
        : model(&model)
    {
    }
    DockPreviewModel* model;

    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
