#pragma once

#include "input/Shortcut.h"
#include "ui/Views.h"
#include "windows/SnapGeometry.h"

namespace irvo {

// The settings page of the window features: the Command-Tab switcher and its
// thumbnails, Dock previews, drag-to-edge snapping, title-bar double-click
// fill and quitting an app with its last window. Without Screen Recording or
// Accessibility it shows a notice with buttons that ask for them, and dims
// the sections that need them. Reads the `ShortcutCenter`, `DockPreviews`,
// `Permissions`, `WindowSnapper` and `CloseButtonQuitter` environment objects;
// `thumbnails` is the stored "switcherThumbnails" (absent: on).
struct WindowsView : ui::Component {
    bool thumbnails = true;
    bool operator==(const WindowsView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The page as the settings window builds it, with the stored thumbnails switch.
ui::View windowsPage();

// The zone a snap shortcut places the focused window in; `center` for any
// shortcut that is not a snap shortcut.
SnapGeometry::Zone snapZone(Shortcut shortcut);

} // namespace irvo
