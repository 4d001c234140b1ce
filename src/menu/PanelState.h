#pragma once

#include "base/Observation.h"
#include "ui/Environment.h"

#include <functional>

namespace irvo {

// What the dropdown panel shows: the dashboard or the clipboard list.
enum class PanelMode {
    mixer,
    clipboard,
};

// The dropdown panel's state as its views see it; the status-bar controller
// owns it and puts it in the panel's environment.
struct PanelState {
    base::Property<PanelMode> mode {PanelMode::mixer};
    // Whether the panel is shown; views that animate only while visible read it.
    base::Property<bool> isOpen {false};
};

// The panel's own actions, for the views inside it. Outside the panel both do
// nothing.
struct MenuActions {
    std::function<void()> close = [] {};
    // Closes the panel, then shows the settings window.
    std::function<void()> openSettings = [] {};
};

inline const ui::EnvironmentKey<MenuActions> menuActions {};

// Posted on the default notification centre, without an object: the panel is
// about to show (also when it switches its content while open), and it closed.
inline constexpr const char* irvoPanelWillOpen = "app.irvo.panelWillOpen";
inline constexpr const char* irvoPanelDidClose = "app.irvo.panelDidClose";

} // namespace irvo
