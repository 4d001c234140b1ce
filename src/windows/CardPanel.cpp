/*
 * Builds the borderless, non-activating panel that holds window cards, and the rounded backdrop
 * drawn behind its content. `make` creates the panel with clear, shadowless options, then wraps
 * the content with `backdrop` and sets it as the panel's view. `backdrop` picks one of two looks
 * from the system's major version.
 */
#include "windows/CardPanel.h"

#include "appkit/Panel.h"
#include "controls/Glass.h"
#include "platform/OperatingSystem.h"
#include "platform/Platform.h"
#include "ui/Views.h"

namespace irvo::CardPanel {

// Glass is used when the operating system's major version is 26 or higher.
bool usesGlass(platform::Platform& platform) { return platform.operatingSystem.version().majorVersion >= 26; }

// Both branches stretch the content to fill the panel. The glass branch paints the regular
// material inside the rounded shape and adds a 1-point white outline at 22% opacity. The other
// branch paints the thick material and clips everything to the rounded shape. The two ids keep the
// branches distinct views.
ui::View backdrop(platform::Platform& platform, ui::View content, double cornerRadius)
{
    using namespace ui;
    const Frame fill {.maxWidth = infinity, .maxHeight = infinity};
    if (usesGlass(platform))
        return std::move(content)
            .frame(fill)
            .background(Paint::material(Material::regular), RoundedRectangle(cornerRadius))
            .overlay(RoundedRectangle(cornerRadius).stroke(Color::white(1, 0.22), 1))
            .id("glass");
    // The mask's corners are circular arcs of the radius, stretched to any size.
    return std::move(content)
        .frame(fill)
        .background(Paint::material(Material::thick))
        .clipShape(RoundedRectangle(cornerRadius, false))
        .id("material");
}

std::unique_ptr<ui::Panel>
make(platform::Platform& platform, ui::View content, ui::Environment environment, double cornerRadius)
{
    // The panel starts at 100 by 100 points at the origin. `DockPreviews::show` later sets its
    // real frame before ordering it in.
    auto panel = std::make_unique<ui::Panel>(
        platform,
        ui::PanelOptions {
            .contentSize = {100, 100},
            .origin = platform::Point {0, 0},
            .styleMask = ui::WindowStyle::nonactivatingPanel,
            .level = platform::WindowLevel::popUpMenu,
            .opaque = false,
            .hasShadow = false,
            .backgroundColor = ui::Color::clear(),
            .collectionBehavior = ui::CollectionBehavior::canJoinAllSpaces | ui::CollectionBehavior::transient
                | ui::CollectionBehavior::ignoresCycle | ui::CollectionBehavior::fullScreenAuxiliary,
        });
    panel->setContent(backdrop(platform, std::move(content), cornerRadius), std::move(environment));
    Glass::clip(*panel, cornerRadius);
    return panel;
}

} // namespace irvo::CardPanel
