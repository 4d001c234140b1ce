#pragma once

#include "ui/View.h"

namespace irvo {

// The settings window's root view. For now it shows the pages the window
// will hold, each with its symbol, title and summary, in the interface
// language.
struct ContentView : ui::Component {
    bool operator==(const ContentView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
