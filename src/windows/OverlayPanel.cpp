/*
 * Builds a panel for overlays at a window level the caller chooses: transparent, shadowless,
 * non-activating and passing the mouse through, with zero size at the origin until its owner
 * places it.
 */
#include "windows/OverlayPanel.h"

#include "appkit/Panel.h"
#include "platform/Platform.h"

namespace irvo {

std::unique_ptr<ui::Panel> makeOverlayPanel(platform::Platform& platform, int32_t level, const std::string& identifier)
{
    // The collection flags keep the panel on every Space, beside full-screen windows too, and out
    // of window cycling.
    auto panel = std::make_unique<ui::Panel>(
        platform,
        ui::PanelOptions {
            .contentSize = {0, 0},
            .origin = platform::Point {0, 0},
            .styleMask = ui::WindowStyle::nonactivatingPanel,
            .level = level,
            .opaque = false,
            .hasShadow = false,
            .backgroundColor = ui::Color::clear(),
            .ignoresMouseEvents = true,
            .collectionBehavior = ui::CollectionBehavior::canJoinAllSpaces | ui::CollectionBehavior::transient
                | ui::CollectionBehavior::ignoresCycle | ui::CollectionBehavior::fullScreenAuxiliary,
        });
    // An empty identifier leaves the panel's identifier unset.
    if (!identifier.empty())
        panel->setIdentifier(identifier);
    return panel;
}

} // namespace irvo
